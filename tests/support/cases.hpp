// Names for the cases of parameterised tests, so that a failure and ctest's list say which case
// it was, and golden tables that the tests can print afresh from the code.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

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

// Golden tables. With MORROWFEN_PRINT_TABLES set, the tests named Golden.* print each table
// from the code's present values, as C++ between the markers that scripts/regen-tables puts in
// place of the table's old rows; otherwise they are skipped.
inline bool printing_tables() {
    return std::getenv("MORROWFEN_PRINT_TABLES") != nullptr;
}

inline constexpr const char* NOT_PRINTING =
    "prints the golden tables when MORROWFEN_PRINT_TABLES is set (scripts/regen-tables)";

inline void print_table(const std::string& name, const std::string& rows) {
    std::cout << "@@golden " << name << "\n" << rows << "@@end\n" << std::flush;
}

// printf into a string, for the rows of a table.
template <class... Args>
std::string format(const char* fmt, Args... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

}  // namespace morrowfen::support
