// Float sums taken in index order, as the baseline and the peak areas take
// them, with the vector forms that give the same bits where the values are
// whole numbers (whole_sums.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vector_path.hpp"

namespace scanalgo {

struct SumBelowLimit {
    float sum;
    std::int32_t count;  // how many values were below the limit
};

// sum = sum + value over the values[0 … count) below `limit`, in index order,
// from +0; NaN is never below it.
SumBelowLimit sumBelowLimit(const float* values, std::size_t count, float limit, VectorPath path);

// sum = sum + value over all of values[0 … count), in index order, from +0.
float sumInOrder(const float* values, std::size_t count, VectorPath path);

}  // namespace scanalgo
