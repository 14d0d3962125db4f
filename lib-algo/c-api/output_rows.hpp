// An output array of the C interface, row `first` on: the caller's when given, else scratch rows
// of the library's own that the core writes into and nobody reads (the core computes every
// output of a scan; a NULL output is only never written).
#pragma once

#include <cstddef>
#include <memory>

namespace scanalgo_c {

template <typename Value>
class OutputRows {
public:
    // `width` values a row; scratch for `scratchRows` rows when `given` is null.
    OutputRows(Value* given, std::size_t width, std::size_t scratchRows)
        : given_(given), width_(width), scratch_(given == nullptr ? std::make_unique<Value[]>(scratchRows * width) : nullptr) {}

    Value* from(std::size_t first) const { return given_ != nullptr ? given_ + first * width_ : scratch_.get(); }

private:
    Value* given_;
    std::size_t width_;
    std::unique_ptr<Value[]> scratch_;
};

}  // namespace scanalgo_c
