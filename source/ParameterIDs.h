#pragma once

// Parameter IDs are what hosts key automation and saved projects on: never change them.
namespace
{
const char* const toyID = "param_toy";
const char* const bitcrushID = "param_bit";
const char* const filterID = "param_filter";
const char* const inputID = "input";
const char* const mixID = "mix";
const char* const outputID = "output";

const char* const toyName = "Toy";
const char* const bitcrushName = "Bit";
const char* const filterName = "Filter";
const char* const inputName = "Input";
const char* const mixName = "Mix";
const char* const outputName = "Output";
} // namespace
