// What the renderer must never do to someone's files: write over an input, stumble over a
// name that is no UTF-8, reset a replaced file's permissions, or leave temporary files
// behind when it is interrupted or killed.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Declared here so the spawned renderer can be given this process's environment, with TMPDIR
// replaced.
extern char** environ;

using namespace RenderTest;

namespace
{
// Joins the folder's path and a raw byte name with "/", without going through juce::File, so names
// that are not UTF-8 reach the system calls unchanged.
std::string pathOf (const juce::File& folder, const std::string& name)
{
    return folder.getFullPathName().toStdString() + "/" + name;
}

// Every name in a folder and what each file holds, as bytes (names that are no UTF-8 included).
std::map<std::string, std::string> contentsOf (const juce::File& folder)
{
    std::map<std::string, std::string> contents;
    // Uses opendir and readdir, so names come back as raw bytes. A folder that cannot be opened,
    // such as the "dir" or "b" subfolder in cases that never create it, gives an empty map both
    // before and after, so those comparisons still hold.
    auto* directory = ::opendir (folder.getFullPathName().toRawUTF8());

    if (directory == nullptr)
        return contents;

    while (const auto* item = ::readdir (directory))
    {
        const std::string name = item->d_name;

        if (name == "." || name == "..")
            continue;

        std::string bytes;
        struct stat status;
        const auto path = pathOf (folder, name);

        // Uses lstat, so a symbolic link is recorded by name, not followed. Links, folders and
        // named pipes map to empty bytes. Because a pipe is never opened here, the interrupt
        // tests' pipes cannot block this read.
        if (::lstat (path.c_str(), &status) == 0 && S_ISREG (status.st_mode))
        {
            const auto file = ::open (path.c_str(), O_RDONLY);
            char buffer[65536];

            // Reads in 64 KiB chunks until read returns 0 or fails; if open failed, the loop never
            // runs and the file counts as empty.
            for (ssize_t got; file >= 0 && (got = ::read (file, buffer, sizeof (buffer))) > 0;)
                bytes.append (buffer, static_cast<size_t> (got));

            ::close (file);
        }

        // Every entry is stored, even with empty bytes, so an added or removed name makes two
        // snapshots unequal.
        contents[name] = bytes;
    }

    ::closedir (directory);
    return contents;
}

std::set<std::string> namesIn (const juce::File& folder)
{
    std::set<std::string> names;

    for (const auto& [name, bytes] : contentsOf (folder))
        names.insert (name);

    return names;
}

void writeInput (const juce::File& file)
{
    // Every input here is the same test tone; the renders of it are later expected to hold 4800
    // samples.
    writeAudio (file, testTone (2, 4800, 48000.0), 48000.0, 24);
}

// ----------------------------------------------------------------------------------------
// Writing over an input

struct ClashCase
{
    // Serves as the gtest name of the row and as what PrintTo shows.
    const char* name;
    // An empty string means the scratch folder itself.
    const char* workingFolder;                                       // inside the scratch folder
    std::function<juce::StringArray (const ScratchFolder&)> prepare; // returns the arguments
    // Relative to the scratch folder; the test joins it to the scratch path to get the full path
    // the error must quote.
    const char* output;                                              // as the error names them, below the scratch folder
    const char* input;
    const char* renderedFrom = nullptr; // named too where the clash is with another input
};

// In each row the output the arguments ask for is an existing input: the same path, another
// spelling, a symbolic or hard link, a batch output named like another input, or a plot or saved
// state aimed at an input.
const ClashCase clashCases[] = {
    { "SamePath", "", [] (const ScratchFolder& s) { writeInput (s / "a.wav"); return juce::StringArray { "a.wav", "-o", "a.wav" }; },
      "a.wav", "a.wav" },
    { "OtherSpelling", "dir", [] (const ScratchFolder& s) { (s / "dir").createDirectory(); writeInput (s / "dir/a.wav"); return juce::StringArray { "./a.wav", "-o", "../dir/a.wav" }; },
      "dir/a.wav", "dir/a.wav" },
    { "SymbolicLinkToTheInput", "", [] (const ScratchFolder& s) {
         writeInput (s / "a.wav");
         (s / "a.wav").createSymbolicLink (s / "link.wav", true);
         // link.wav points at a.wav; the error must name a.wav as the input, so the clash is found
         // through the link, not by comparing spellings.
         return juce::StringArray { "a.wav", "-o", "link.wav" };
     },
      "link.wav", "a.wav" },
    { "HardLinkToTheInput", "", [] (const ScratchFolder& s) {
         writeInput (s / "a.wav");
         ::link ((s / "a.wav").getFullPathName().toRawUTF8(), (s / "hard.wav").getFullPathName().toRawUTF8());
         return juce::StringArray { "a.wav", "-o", "hard.wav" };
     },
      "hard.wav", "a.wav" },
    { "BatchInputNamedLikeAnOutput", "", [] (const ScratchFolder& s) {
         (s / "b").createDirectory();
         writeInput (s / "b/x.wav");
         writeInput (s / "b/x-plinker.wav");
         // Without -o each output is named from its input, so b/x.wav would be rendered to
         // b/x-plinker.wav, which is the second input. renderedFrom names b/x.wav in the expected
         // error.
         return juce::StringArray { "b/x.wav", "b/x-plinker.wav", "-j", "2" };
     },
      "b/x-plinker.wav", "b/x-plinker.wav", "b/x.wav" },
    { "PlotOntoTheInput", "", [] (const ScratchFolder& s) { writeInput (s / "a.wav"); return juce::StringArray { "a.wav", "-o", "out.wav", "--plot", "a.wav" }; }, "a.wav", "a.wav" },
    { "SavedStateOntoTheInput", "", [] (const ScratchFolder& s) { writeInput (s / "a.wav"); return juce::StringArray { "a.wav", "-o", "out.wav", "--save-state", "a.wav" }; }, "a.wav", "a.wav" },
    { "OutputOntoTheLoadedState", "", [] (const ScratchFolder& s) {
         writeInput (s / "a.wav");
         // A first render that only saves a state creates toy.state in the scratch folder; its
         // result is not checked here.
         render ({ "--save-state", "toy.state" }, s.folder);
         // The plot is aimed at the very state file this run loads.
         return juce::StringArray { "a.wav", "--state", "toy.state", "-o", "out.wav", "--plot", "toy.state" };
     },
      "toy.state", "toy.state" },
};

class RenderClash : public testing::TestWithParam<ClashCase>
{
};

// gtest finds this overload by argument-dependent lookup and prints a row by its name instead of
// its raw bytes.
void PrintTo (const ClashCase& row, std::ostream* out)
{
    *out << row.name;
}

// ----------------------------------------------------------------------------------------
// Interrupted and killed runs

// The renderer as a child of this process, with the three signals at their defaults (as a
// shell starts a foreground job) and a temporary folder of its own.
class RunningRender
{
public:
    RunningRender (const std::vector<std::string>& arguments, const juce::File& directory, const juce::File& temporaryFolder, const juce::File& logs)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // The child starts in `directory`, so relative arguments resolve there; addchdir_np is a
        // platform extension, not part of POSIX.
        posix_spawn_file_actions_addchdir_np (&actions, directory.getFullPathName().toRawUTF8());
        // stdin comes from /dev/null, and stdout and stderr go to "out" and "err" in `logs`, which
        // the tests read back when a run fails.
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, pathOf (logs, "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, 2, pathOf (logs, "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t defaults, none;
        sigemptyset (&defaults);
        sigemptyset (&none);

        // Resets these signals to their default action and clears the mask in the child. An
        // ignored or blocked signal would otherwise be inherited across exec from the test runner,
        // and the renderer could not be stopped by it.
        for (const auto number : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
            sigaddset (&defaults, number);

        posix_spawnattr_setsigdefault (&attributes, &defaults);
        posix_spawnattr_setsigmask (&attributes, &none);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        // TMPDIR comes first and any inherited TMPDIR is dropped, so the child sees exactly one,
        // pointing at the test's temporary folder.
        std::vector<std::string> environment { "TMPDIR=" + temporaryFolder.getFullPathName().toStdString() };

        for (auto** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp (*variable, "TMPDIR=", 7) != 0)
                environment.emplace_back (*variable);

        std::vector<std::string> words { PLINKER_RENDER_PROGRAM };
        words.insert (words.end(), arguments.begin(), arguments.end());

        // The pointers point into the strings' own buffers, so `words` and `environment` must not
        // change or be destroyed before posix_spawn returns.
        const auto pointers = [] (std::vector<std::string>& strings) {
            std::vector<char*> result;

            for (auto& text : strings)
                result.push_back (text.data());

            result.push_back (nullptr);
            return result;
        };

        auto argv = pointers (words);
        auto envp = pointers (environment);
        // `spawned` records only whether posix_spawn returned 0; pid is set on success.
        spawned = posix_spawn (&pid, PLINKER_RENDER_PROGRAM, &actions, &attributes, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
    }

    ~RunningRender()
    {
        // Kills and reaps a child still running, so a failed assertion leaves neither a running
        // renderer nor a zombie behind.
        if (spawned && ! ended)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    // Waits (with a generous limit, only so that a broken run cannot hang the tests) until
    // `condition` holds; false if the renderer ended first or the limit passed.
    bool waitUntil (const std::function<bool()>& condition)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes (2);

        while (std::chrono::steady_clock::now() < limit)
        {
            if (condition())
                return true;

            int status;

            // WNOHANG checks without blocking. A child that exited is reaped here, and `ended`
            // keeps the destructor from killing a reused pid.
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                ended = true;
                return false;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return false;
    }

    // Sends the signal and gives the status as a shell reports it: 128 + N for a process
    // that ended by signal N.
    int stop (int number)
    {
        ::kill (pid, number);
        int status = 0;
        ::waitpid (pid, &status, 0);
        ended = true;
        // For example, SIGTERM (15) gives 143. After waitUntil has already reaped the child,
        // waitpid fails, status stays 0, and this returns 0.
        return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }

    // Public so each test can assert on it before waiting on the child.
    bool spawned = false;

private:
    pid_t pid = -1;
    bool ended = false;
};

// A named pipe that holds a WAV header promising ten seconds and then only a little audio:
// a render of it stops half way and waits for the rest. Returns the descriptor that keeps
// the pipe open (read and write, so that the render never sees its end).
int makeStalledInput (const juce::File& pipe)
{
    // mkfifo fails if the name already exists, giving -1.
    if (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644) != 0)
        return -1;

    // Opening for both reading and writing keeps a writer open, so the renderer never reads
    // end-of-file. O_CLOEXEC keeps the spawned renderer from inheriting this extra writer.
    const auto descriptor = ::open (pipe.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
    // 10 seconds × 48000 frames × 2 bytes per mono 16-bit frame = 960000 bytes promised.
    const juce::uint32 rate = 48000, promisedBytes = 10 * rate * 2;

    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    // RIFF size counts everything after this field: 36 header bytes plus the data, 960036.
    wav.writeInt (static_cast<int> (36 + promisedBytes));
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (1); // integer samples
    wav.writeShort (1); // mono
    wav.writeInt (static_cast<int> (rate));
    // Byte rate 48000 × 2 = 96000, then block align 2 and 16 bits per sample.
    wav.writeInt (static_cast<int> (rate * 2));
    wav.writeShort (2);
    wav.writeShort (16);
    wav.write ("data", 4);
    wav.writeInt (static_cast<int> (promisedBytes));

    // 20000 samples are 40000 bytes, about 0.42 seconds; with the 44-byte header, 40044 bytes go
    // into the pipe.
    for (int i = 0; i < 20000; ++i)
        wav.writeShort (static_cast<short> (8000.0 * std::sin (i * 0.05)));

    // Less than a pipe holds, so that this does not wait for the reader.
    if (::write (descriptor, wav.getData(), wav.getDataSize()) != static_cast<ssize_t> (wav.getDataSize()))
        return -1;

    // The caller must close this descriptor after stopping the render; closing it first would let
    // the render read end-of-file.
    return descriptor;
}

struct InterruptCase
{
    const char* name;
    int signalNumber;
    bool outputIsAPipe; // else the input is one that stalls, and the output a regular file
};

// Each of the three signals is tried in both setups.
const InterruptCase interruptCases[] = {
    { "SigintWhileRendering", SIGINT, false },
    { "SigtermWhileRendering", SIGTERM, false },
    { "SighupWhileRendering", SIGHUP, false },
    { "SigintWithAPipeNobodyReads", SIGINT, true },
    { "SigtermWithAPipeNobodyReads", SIGTERM, true },
    { "SighupWithAPipeNobodyReads", SIGHUP, true },
};

class RenderInterrupted : public testing::TestWithParam<InterruptCase>
{
};

void PrintTo (const InterruptCase& row, std::ostream* out)
{
    *out << row.name;
}

// The temporary file beside an output starts with '.', as the killed-run test checks with its
// ".out." prefix.
bool hasHiddenFile (const juce::File& folder)
{
    for (const auto& name : namesIn (folder))
        if (name[0] == '.')
            return true;

    return false;
}
} // namespace

TEST_P (RenderClash, IsRefusedNamingBothAndNothingIsWritten)
{
    const auto& clash = GetParam();
    ScratchFolder scratch;
    // Runs prepare before the snapshots, so the files it sets up count as the state that must not
    // change.
    const auto arguments = clash.prepare (scratch);
    const auto before = contentsOf (scratch.folder);
    const auto subfolder = scratch / "dir";
    // contentsOf does not descend into folders, so the "dir" and "b" subfolders get snapshots of
    // their own.
    const auto subfolderBefore = contentsOf (subfolder);
    const auto batchFolder = scratch / "b";
    const auto batchBefore = contentsOf (batchFolder);

    // OtherSpelling runs inside "dir", where "./a.wav" and "../dir/a.wav" name the same file.
    const auto result = render (arguments, juce::String (clash.workingFolder).isEmpty() ? scratch.folder : scratch / clash.workingFolder);

    EXPECT_EQ (result.exitCode, 1) << result.err;
    EXPECT_TRUE (result.err.startsWith ("plinker-render: error: refusing to write")) << result.err;
    // Only the batch row sets renderedFrom, and the expected text becomes "'<output>' (rendered
    // from '<input>') over the".
    const auto renderedFrom = clash.renderedFrom != nullptr ? " (rendered from '" + (scratch / clash.renderedFrom).getFullPathName() + "')" : juce::String();
    EXPECT_TRUE (result.err.contains ("'" + (scratch / clash.output).getFullPathName() + "'" + renderedFrom + " over the")) << result.err;
    EXPECT_TRUE (result.err.contains ("'" + (scratch / clash.input).getFullPathName() + "' (the same file)")) << result.err;
    // After trimming the trailing newline, no newline may remain: the refusal is exactly one line.
    EXPECT_EQ (result.err.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << result.err;
    EXPECT_EQ (result.out, "");

    // Every input byte for byte, and no file added, not even a temporary one.
    EXPECT_TRUE (contentsOf (scratch.folder) == before);
    EXPECT_TRUE (contentsOf (subfolder) == subfolderBefore);
    EXPECT_TRUE (contentsOf (batchFolder) == batchBefore);
}

// The row name becomes the test name, so it must be a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P (OutputIsAnInput, RenderClash, testing::ValuesIn (clashCases),
                          [] (const testing::TestParamInfo<ClashCase>& row) { return std::string (row.param.name); });

TEST (RenderSafety, AnInputNamedLikeAnOutputIsRenderedWithANote)
{
    ScratchFolder scratch;
    writeInput (scratch / "a.wav");
    writeInput (scratch / "b-plinker.wav");
    (scratch / "again").createDirectory();

    // With -o naming a folder, b-plinker.wav renders to again/b-plinker-plinker.wav, so nothing
    // clashes and only a note is expected.
    const auto result = render ({ "a.wav", "b-plinker.wav", "-o", "again/" }, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // Trimmed, so the output splits into exactly the note and the summary line.
    const auto lines = juce::StringArray::fromLines (result.err.trim());
    ASSERT_EQ (lines.size(), 2) << result.err;
    EXPECT_TRUE (lines[0].startsWith ("plinker-render: note: input '" + (scratch / "b-plinker.wav").getFullPathName() + "' is named like an output"))
        << result.err;
    EXPECT_EQ (lines[1], "plinker-render: 2 of 2 files rendered");
    EXPECT_TRUE (readAudio (scratch / "again/a-plinker.wav").samples.getNumSamples() == 4800);
    EXPECT_TRUE (readAudio (scratch / "again/b-plinker-plinker.wav").samples.getNumSamples() == 4800);
}

TEST (RenderSafety, NamesThatAreNoUtf8WorkAndAreShownReadably)
{
    ScratchFolder scratch;
    writeInput (scratch / "plain.wav");
    // A render of an ASCII-named input with the same setting, kept as the reference for both
    // Latin-1 renders.
    ASSERT_EQ (render ({ "plain.wav", "-o", "plain-out.wav", "--set", "toy=60" }, scratch.folder).exitCode, 0);

    // "café.wav" in Latin-1: the byte E9 alone is no UTF-8.
    writeInput (scratch / "cafe.wav");
    // Renamed through the raw byte path, because juce::File would read the name as UTF-8.
    ASSERT_EQ (::rename ((scratch / "cafe.wav").getFullPathName().toRawUTF8(), pathOf (scratch.folder, "caf\xe9.wav").c_str()), 0);
    // Builds the expected text: the folder path plus a name in which a byte that is not UTF-8 is
    // written as the four characters \xE9.
    const auto shown = [&] (const char* name) { return (scratch.folder.getFullPathName() + "/").toStdString() + name; };

    // The derived name, an explicit output, a plot and a saved state, all named in Latin-1.
    const auto result = run ("/bin/sh", { "-c", "\"$0\" \"$(printf 'caf\\351.wav')\" --set toy=60 && exec \"$0\" \"$(printf 'caf\\351.wav')\" -o \"$(printf 'r\\351sultat.wav')\" --set toy=60 --plot \"$(printf '\\351t\\351.png')\" --save-state \"$(printf '\\351tat.state')\"", PLINKER_RENDER_PROGRAM },
                             scratch.folder);
    // Inside sh, printf turns the octal escape \351 into the raw byte, so the program receives it
    // unchanged. $0 is the program path passed after the script, and the second render runs only
    // if the first succeeds.
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (result.out.contains ("wrote " + shown ("caf\\xE9-plinker.wav") + " (")) << result.out;
    EXPECT_TRUE (result.out.contains ("wrote " + shown ("r\\xE9sultat.wav") + " (")) << result.out;
    EXPECT_TRUE (result.out.contains ("wrote " + shown ("\\xE9t\\xE9.png"))) << result.out;
    EXPECT_TRUE (result.out.contains ("wrote " + shown ("\\xE9tat.state"))) << result.out;

    const auto names = namesIn (scratch.folder);

    // Checked as raw bytes, so each file must exist under exactly its Latin-1 name.
    for (const auto* name : { "caf\xe9-plinker.wav", "r\xe9sultat.wav", "\xe9t\xe9.png", "\xe9tat.state" })
        EXPECT_EQ (names.count (name), 1u) << testing::PrintToString (std::string (name));

    // Both renders are the render of that input.
    for (const auto* name : { "caf\xe9-plinker.wav", "r\xe9sultat.wav" })
    {
        // Each render is renamed to an ASCII name before reading, so readAudio never gets a name
        // that is not UTF-8; the second rename replaces the first.
        ASSERT_EQ (::rename (pathOf (scratch.folder, name).c_str(), (scratch / "check.wav").getFullPathName().toRawUTF8()), 0);
        EXPECT_EQ (compareExactly (readAudio (scratch / "check.wav").samples, readAudio (scratch / "plain-out.wav").samples), "");
    }

    // A missing input with such a name is named readably.
    const auto missing = run ("/bin/sh", { "-c", "exec \"$0\" \"$(printf 'manqu\\351.wav')\"", PLINKER_RENDER_PROGRAM }, scratch.folder);
    // Exit code 1 and a single error line that shows the missing name escaped.
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_EQ (missing.err.trimEnd().toStdString(), "plinker-render: error: input file '" + shown ("manqu\\xE9.wav") + "' does not exist");
}

TEST (RenderSafety, AReplacedFileKeepsItsModeAndOwnerAndItsOtherLinksKeepTheOldFile)
{
    ScratchFolder scratch;
    writeInput (scratch / "in.wav");
    const auto out = (scratch / "out.wav").getFullPathName().toStdString();
    (scratch / "out.wav").replaceWithText ("old render");
    // Mode 0600 on the old file; the replaced file must come out with the same mode.
    ASSERT_EQ (::chmod (out.c_str(), 0600), 0);
    // kept.wav is a second name for the old file, used to see what the replacement does to other
    // links.
    ASSERT_EQ (::link (out.c_str(), (scratch / "kept.wav").getFullPathName().toRawUTF8()), 0);

    // Root may hand the file to anyone: it keeps its owner and group too.
    const auto* nobody = ::getpwnam ("nobody");
    // Owner and group are only checked as root with a "nobody" account; otherwise only the mode
    // and the links are checked.
    const auto asRoot = ::geteuid() == 0 && nobody != nullptr;

    if (asRoot)
    {
        ASSERT_EQ (::chown (out.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }

    const auto result = render ({ "in.wav", "-o", "out.wav" }, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    struct stat status;
    ASSERT_EQ (::stat (out.c_str(), &status), 0);
    // The 07777 mask also covers the setuid, setgid and sticky bits.
    EXPECT_EQ (status.st_mode & 07777, 0600u);

    if (asRoot)
    {
        EXPECT_EQ (status.st_uid, nobody->pw_uid);
        EXPECT_EQ (status.st_gid, nobody->pw_gid);
    }

    EXPECT_EQ (readAudio (scratch / "out.wav").samples.getNumSamples(), 4800);
    EXPECT_EQ ((scratch / "kept.wav").loadFileAsString(), "old render") << "the other link still holds the old file";
    // One link means out.wav is a new file, not the old one written in place; kept.wav still holds
    // the old contents.
    EXPECT_EQ (status.st_nlink, 1u);
}

TEST_P (RenderInterrupted, RemovesEveryTemporaryFileLeavesTheOutputAndEndsBySignal)
{
    const auto& interrupt = GetParam();
    ScratchFolder scratch, temporary, logs;
    auto arguments = std::vector<std::string> { "in.wav", "-o", interrupt.outputIsAPipe ? "pipe" : "out.wav" };
    auto holder = -1;

    // The input is ordinary, and the output is a named pipe no one ever opens for reading.
    if (interrupt.outputIsAPipe)
    {
        writeInput (scratch / "in.wav");
        ASSERT_EQ (::mkfifo ((scratch / "pipe").getFullPathName().toRawUTF8(), 0644), 0);
    }
    else
    {
        // The input stalls half way, and out.wav holds an old render that must survive the
        // interruption.
        holder = makeStalledInput (scratch / "in.wav");
        ASSERT_GE (holder, 0) << std::strerror (errno);
        (scratch / "out.wav").replaceWithText ("old render");
    }

    // Taken before the spawn; named pipes appear in it with empty bytes.
    const auto before = contentsOf (scratch.folder);
    RunningRender running (arguments, scratch.folder, temporary.folder, logs.folder);
    ASSERT_TRUE (running.spawned);

    // Stopped once its temporary file exists: beside the output, or for the pipe in the
    // temporary folder (the render then waits for a reader that never comes).
    const auto started = running.waitUntil ([&] { return interrupt.outputIsAPipe ? ! namesIn (temporary.folder).empty() : hasHiddenFile (scratch.folder); });
    // Stopped even when `started` is false, so the child is reaped before any assertion can
    // return.
    const auto status = running.stop (interrupt.signalNumber);

    // Closed only after the signal, so the render never reads end-of-file before it.
    if (holder >= 0)
        ::close (holder);

    ASSERT_TRUE (started) << "the render ended or never made its temporary file: " << (logs / "err").loadFileAsString();
    EXPECT_EQ (status, 128 + interrupt.signalNumber);
    // gtest evaluates the streamed message only on failure, so begin() is dereferenced only when
    // the set is not empty.
    EXPECT_TRUE (namesIn (temporary.folder).empty()) << "left in the temporary folder: " << *namesIn (temporary.folder).begin();
    // The old render in out.wav is unchanged and no hidden file is left beside it.
    EXPECT_TRUE (contentsOf (scratch.folder) == before) << "the scratch folder changed";
}

INSTANTIATE_TEST_SUITE_P (BySignal, RenderInterrupted, testing::ValuesIn (interruptCases),
                          [] (const testing::TestParamInfo<InterruptCase>& row) { return std::string (row.param.name); });

TEST (RenderSafety, WhatAKilledRunLeftIsRemovedByTheNextRunOverThatOutputOnly)
{
    ScratchFolder scratch, temporary, logs;
    const auto holder = makeStalledInput (scratch / "stalled.wav");
    ASSERT_GE (holder, 0) << std::strerror (errno);
    writeInput (scratch / "in.wav");

    // Files that look alike but are not this output's leftovers: another output's, one of
    // another pattern, and one a run still writes (it holds the lock).
    for (const auto* name : { ".other.plinker-AbCd1234.wav", ".out.plinker-short.wav", "out.wav.bak", ".out.plinker-Live1234.wav" })
        (scratch / name).replaceWithText ("not a leftover");

    // Holding an exclusive lock on this decoy makes it look like the file of a run still writing,
    // which the next run must leave alone.
    const auto live = ::open ((scratch / ".out.plinker-Live1234.wav").getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ (::flock (live, LOCK_EX | LOCK_NB), 0);
    // Holds stalled.wav, in.wav and the four decoys, so any new name is the killed run's.
    const auto before = namesIn (scratch.folder);

    {
        RunningRender running ({ "stalled.wav", "-o", "out.wav" }, scratch.folder, temporary.folder, logs.folder);
        ASSERT_TRUE (running.spawned);
        const auto started = running.waitUntil ([&] { return namesIn (scratch.folder).size() > before.size(); });
        // SIGKILL cannot be caught, so the renderer gets no chance to remove its temporary file.
        EXPECT_EQ (running.stop (SIGKILL), 128 + SIGKILL);
        ::close (holder);
        // The closing brace destroys `running`, but the child is already reaped, so nothing is
        // killed twice.
        ASSERT_TRUE (started) << (logs / "err").loadFileAsString();
    }

    auto leftovers = namesIn (scratch.folder);

    for (const auto& name : before)
        leftovers.erase (name);

    ASSERT_EQ (leftovers.size(), 1u) << "a killed run leaves its temporary file";
    // rfind with position 0 checks only the prefix: the leftover must start with ".out.".
    EXPECT_EQ (leftovers.begin()->rfind (".out.", 0), 0u) << *leftovers.begin();

    // Rendered while the decoy is still locked, so the lock is in force during the cleanup.
    const auto result = render ({ "in.wav", "-o", "out.wav" }, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    ::close (live);

    // Only out.wav is new and the leftover is gone. The other output's file, the one of another
    // pattern, the .bak file and the locked file all remain.
    auto after = before;
    after.insert ("out.wav");
    EXPECT_TRUE (namesIn (scratch.folder) == after) << "the leftover is gone, everything else stays";
    EXPECT_EQ (readAudio (scratch / "out.wav").samples.getNumSamples(), 4800);
}
