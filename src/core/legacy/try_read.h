#pragma once

#include <expected>
#include <utility>

// Reads in the converter follow one pattern: take the value or hand the
// error up. QUILVAN_TRY(x, Read(...)) declares x and returns its error when
// the read failed.
#define QUILVAN_TRY(var, expr)                                                                               \
    auto var = (expr);                                                                                       \
    if (!var)                                                                                                \
    return std::unexpected(std::move(var.error()))
