// The LV2 bundle's factory presets through Debian's lilv, the library LV2 hosts load
// plug-ins and presets with: lv2info lists every preset in the table, and restoring one
// through lilv's state API gives exactly its six port values.
#include "ProgramOnPath.h"
#include "presets/FactoryPresets.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace
{
// The URID map a host hands to lilv: URIs to numbers, in order of first use.
struct UridMap
{
    // Searches the URIs seen so far. A known URI keeps its number; a new one is appended and
    // numbered by the new count, so numbers start at 1. For example, atom:Float first gives 1, the
    // next new URI gives 2, and atom:Float again gives 1.
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& uris = static_cast<UridMap*> (handle)->uris;

        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID> (i + 1);

        uris.emplace_back (uri);
        return static_cast<LV2_URID> (uris.size());
    }

    std::vector<std::string> uris;
    // The feature carries this object as its handle, so map finds the vector through it. A copied
    // UridMap would still point at the original.
    LV2_URID_Map feature { this, map };
};

// What setPortValue gathers for one preset: float values by port symbol, and a message for each
// port whose value was not one float.
struct PortValues
{
    std::map<std::string, float> bySymbol;
    std::vector<std::string> problems;
    // Types are compared as numbers from the same map lilv uses, so this must be mapped through
    // urids.
    LV2_URID floatType;
};

// lilv calls this once per port value while restoring; userData is the PortValues passed to
// lilv_state_restore.
void setPortValue (const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
{
    auto& values = *static_cast<PortValues*> (userData);

    // A value that is not a single float is recorded and not stored, so the port count check also
    // sees it.
    if (type != values.floatType || size != sizeof (float))
        values.problems.push_back (std::string (symbol) + " is not a float");
    else
        values.bySymbol[symbol] = *static_cast<const float*> (value);
}

struct Lv2World : ::testing::Test
{
    void SetUp() override
    {
        world = lilv_world_new();
        // lilv wants the bundle as a file URI to its directory, with the trailing slash.
        auto* bundle = lilv_new_file_uri (world, nullptr, (std::string (PLINKER_LV2_BUNDLE) + "/").c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        pluginURI = lilv_new_uri (world, PLINKER_LV2_URI);
        // Stays null when the bundle declares no such plug-in; the test asserts on it before use.
        // The plug-in belongs to the world, so TearDown frees only the nodes made here.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginURI);
        presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        labelProperty = lilv_new_uri (world, LILV_NS_RDFS "label");
    }

    void TearDown() override
    {
        lilv_node_free (labelProperty);
        lilv_node_free (presetClass);
        lilv_node_free (pluginURI);
        lilv_world_free (world);
    }

    // Each preset's label and its port values as lilv restores them.
    std::map<std::string, PortValues> restoreEveryPreset()
    {
        std::map<std::string, PortValues> result;
        // Each resource the bundle ties to the plug-in as a preset.
        auto* presets = lilv_plugin_get_related (plugin, presetClass);

        LILV_FOREACH (nodes, i, presets)
        {
            const auto* preset = lilv_nodes_get (presets, i);
            // Loads the preset's own data into the world before its label and state are read.
            lilv_world_load_resource (world, preset);

            auto* labels = lilv_world_find_nodes (world, preset, labelProperty, nullptr);
            // A preset with no label, or with several, is filed under the empty string.
            const std::string label = labels != nullptr && lilv_nodes_size (labels) == 1 ? lilv_node_as_string (lilv_nodes_get_first (labels)) : "";
            lilv_nodes_free (labels);

            PortValues values;
            values.floatType = UridMap::map (&urids, LV2_ATOM__Float);

            if (auto* state = lilv_state_new_from_world (world, &urids.feature, preset))
            {
                // No plug-in instance is given, so each port value reaches values only through
                // setPortValue.
                lilv_state_restore (state, nullptr, setPortValue, &values, 0, nullptr);
                lilv_state_free (state);
            }
            else
            {
                values.problems.push_back ("lilv cannot read its state");
            }

            // A label seen before means two presets share it; the map then keeps only the later
            // one.
            EXPECT_EQ (result.count (label), 0u) << "two presets labelled " << label;
            result[label] = values;
        }

        lilv_nodes_free (presets);
        return result;
    }

    UridMap urids;
    LilvWorld* world = nullptr;
    LilvNode *pluginURI = nullptr, *presetClass = nullptr, *labelProperty = nullptr;
    const LilvPlugin* plugin = nullptr;
};
} // namespace

// The plug-in's JUCE carries a lilv of its own; these tests are about Debian's.
TEST (Lv2Library, IsDebiansLilv)
{
    Dl_info place {};
    // dladdr names the shared object that holds lilv_world_new as linked into this test.
    ASSERT_NE (dladdr (reinterpret_cast<void*> (&lilv_world_new), &place), 0);
    EXPECT_NE (std::string (place.dli_fname).find ("liblilv-0.so"), std::string::npos) << place.dli_fname;
}

TEST_F (Lv2World, EveryFactoryPresetRestoresToItsSixPortValues)
{
    ASSERT_NE (plugin, nullptr) << "no plug-in " << PLINKER_LV2_URI << " in " << PLINKER_LV2_BUNDLE;

    const auto restored = restoreEveryPreset();
    // Counts are compared as well as names, since the map keeps one entry per label.
    EXPECT_EQ (restored.size(), FactoryPresets::all().size());

    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        const auto found = restored.find (preset.name.toStdString());
        ASSERT_NE (found, restored.end()) << "no preset labelled so";

        const auto& values = found->second;
        // The message after << is built only when the expectation fails, so front() is called only
        // on a list that is not empty.
        EXPECT_TRUE (values.problems.empty()) << values.problems.front();
        EXPECT_EQ (values.bySymbol.size(), ParameterTable::numParameters);

        // Preset values follow the order of ParameterTable::all(), and each parameter id is its
        // port symbol.
        for (size_t i = 0; i < preset.values.size(); ++i)
        {
            const auto& parameter = ParameterTable::all()[i];
            const auto port = values.bySymbol.find (parameter.id);
            ASSERT_NE (port, values.bySymbol.end()) << "no value for port " << parameter.id;
            EXPECT_FLOAT_EQ (port->second, preset.values[i]) << parameter.id;
        }
    }
}

TEST (Lv2Info, ListsExactlyTheFactoryPresets)
{
    ASSERT_TRUE (programOnPath ("lv2info", "lilv-utils"));

    // lv2info finds bundles on LV2_PATH: only the one just built.
    const auto bundleFolder = std::string (PLINKER_LV2_BUNDLE).substr (0, std::string (PLINKER_LV2_BUNDLE).rfind ('/'));
    // Single quotes keep the shell from expanding the folder or the URI.
    const auto command = "LV2_PATH='" + bundleFolder + "' lv2info '" + PLINKER_LV2_URI + "'";

    std::string out;
    auto* pipe = popen (command.c_str(), "r");
    ASSERT_NE (pipe, nullptr);
    char buffer[4096];

    // Reads everything lv2info prints, in pieces of up to 4096 bytes, until the pipe ends.
    for (size_t n; (n = fread (buffer, 1, sizeof (buffer), pipe)) > 0;)
        out.append (buffer, n);

    // A nonzero status means lv2info failed; its output goes into the message.
    ASSERT_EQ (pclose (pipe), 0) << out;

    const auto presets = out.find ("\tPresets:");
    ASSERT_NE (presets, std::string::npos) << out;
    // The names follow on lines of their own, indented; the next heading ends them.
    std::vector<std::string> names;

    // Starts on the line after the heading and stops at the first line that does not begin with a
    // tab and a space, or at the end.
    for (size_t at = out.find ('\n', presets) + 1; at < out.size() && out.compare (at, 2, "\t ") == 0;)
    {
        const auto end = out.find ('\n', at);
        const auto text = out.substr (at, end - at);
        // Strips the leading tabs and spaces to leave the bare preset name.
        names.push_back (text.substr (text.find_first_not_of ("\t ")));
        std::cout << text << "\n";
        at = end + 1;
    }

    // The count is checked too, so an extra or repeated name fails.
    EXPECT_EQ (names.size(), FactoryPresets::all().size());

    for (const auto& preset : FactoryPresets::all())
        EXPECT_NE (std::find (names.begin(), names.end(), preset.name.toStdString()), names.end()) << preset.name << " is not listed";
}
