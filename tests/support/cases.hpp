// Names for the cases of parameterised tests, so that a failure and ctest's list say which case
// it was, and small helpers for the rows of golden tables.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace morrowfen::support {

// A gtest case name from free text: letters and digits kept, every other run of characters one
// underscore, led by the case's index so that names stay unique ("c07_version_windowed").
inline std::string case_name(std::size_t index, const std::string& text) {
    std::string out(1, 'c');
    if (index < 10) out += '0';
    out += std::to_string(index);
    bool gap = true;
    for (unsigned char ch : text) {
        if (std::isalnum(ch) && ch < 128) {
            if (gap) out += '_';
            out += char(ch);
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

// The name generator for INSTANTIATE_TEST_SUITE_P over cases that have a `label(case)`.
struct ByLabel {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return case_name(info.index, label(info.param));
    }
};

// The name generator for cases that are a command line: its words ("c02_vErSiOn_windowed").
struct ByArgs {
    std::string operator()(const ::testing::TestParamInfo<std::vector<std::string>>& info) const {
        std::string words = info.param.empty() ? "no options" : "";
        for (const std::string& a : info.param) words += " " + a;
        return case_name(info.index, words);
    }
};

// The name generator for cases that are a stop signal.
struct BySignal {
    std::string operator()(const ::testing::TestParamInfo<int>& info) const {
        return info.param == SIGTERM  ? "Term"
               : info.param == SIGINT ? "Int"
                                      : case_name(info.index, "signal");
    }
};

// "1, 2, 3": the elements of an array of numbers, for messages and the rows of a table.
template <class T, std::size_t N>
std::string list(const std::array<T, N>& a) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i) out += ", ";
        out += std::to_string(a[i]);
    }
    return out;
}

// printf into a string, for the rows of a table.
template <class... Args>
std::string format(const char* fmt, Args... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

}  // namespace morrowfen::support
