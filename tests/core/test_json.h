#pragma once
#include <gtest/gtest.h>

#include <string>

#include "support/json_parse.h"

namespace genogram::testing {

// Parses a JSON text written in a test; a typo in the fixture fails the test.
inline Json parse(const std::string& text) {
    auto r = support::parseJson(text);
    EXPECT_TRUE(r.value) << r.error << " in " << text;
    return r.value.value_or(Json());
}

}  // namespace genogram::testing
