#include <scanfiles/line_stream.hpp>

#include "../algo/exactness.hpp"

#include <scanfiles/scan_text.hpp>

#include "line_cursor.hpp"

namespace scanfiles {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

const char* lastLineEnd(const char* first, const char* last) {
    for (const char* p = last; p > first; --p) {
        if (isLineEnd(p[-1])) return p - 1;
    }
    return nullptr;
}

}  // namespace

LineStream::LineStream(std::uint64_t offset) : position_(offset), startPending_(offset == 0) {}

const std::vector<LineChunk>& LineStream::feed(std::string_view block) {
    chunks_.clear();
    const char* p = block.data();
    const char* last = p + block.size();
    if (startPending_) {
        const std::size_t wanted = kByteOrderMark.size() - start_.size();
        const std::size_t taken = block.size() < wanted ? block.size() : wanted;
        start_.append(p, taken);
        p += taken;
        if (start_.size() < kByteOrderMark.size()) return chunks_;
        startPending_ = false;
        if (start_ == kByteOrderMark) {
            position_ += kByteOrderMark.size();
        } else {
            take(start_.data(), start_.data() + start_.size());
        }
    }
    take(p, last);
    return chunks_;
}

const std::vector<LineChunk>& LineStream::finish() {
    chunks_.clear();
    if (startPending_) {
        startPending_ = false;
        take(start_.data(), start_.data() + start_.size());
    }
    if (!carry_.empty()) {
        joined_.swap(carry_);
        carry_.clear();
        chunks_.push_back({joined_, carryOffset_, false});
    }
    return chunks_;
}

void LineStream::take(const char* p, const char* last) {
    std::uint64_t at = position_;
    position_ += static_cast<std::uint64_t>(last - p);
    if (p < last && afterReturn_) {
        afterReturn_ = false;
        if (*p == '\n') {
            ++p;
            ++at;
        }
    }
    if (skipping_) {
        const char* end = firstLineEnd(p, last);
        at += static_cast<std::uint64_t>(end - p);
        if (end == last) return;
        skipping_ = false;
        p = end + 1;
        ++at;
        if (*end == '\r') {
            if (p == last) {
                afterReturn_ = true;
            } else if (*p == '\n') {
                ++p;
                ++at;
            }
        }
    }
    const char* lastEnd = lastLineEnd(p, last);
    if (lastEnd == nullptr) {
        if (carry_.empty()) carryOffset_ = at;
        carry_.append(p, last);
        if (carry_.size() > kMaxLineBytes) {
            chunks_.push_back({{}, carryOffset_, true});
            carry_.clear();
            skipping_ = true;
        }
        return;
    }
    // Whole lines up to and including the last line end (and the \n of a \r\n split after it).
    const char* cut = lastEnd + 1;
    if (*lastEnd == '\r') {
        if (cut == last) {
            afterReturn_ = true;
        }
    }
    if (!carry_.empty()) {
        // The carried line ends within this block; it goes out on its own, joined.
        const char* end = firstLineEnd(p, last);
        const char* next = end + 1;
        if (*end == '\r' && next < last && *next == '\n') ++next;
        joined_.swap(carry_);
        carry_.clear();
        joined_.append(p, next);
        chunks_.push_back({joined_, carryOffset_, false});
        at += static_cast<std::uint64_t>(next - p);
        p = next;
    }
    if (p < cut) chunks_.push_back({std::string_view(p, static_cast<std::size_t>(cut - p)), at, false});
    at += static_cast<std::uint64_t>(cut - p > 0 ? cut - p : 0);
    if (cut < last) {
        carryOffset_ = at;
        carry_.assign(cut, last);
        if (carry_.size() > kMaxLineBytes) {
            chunks_.push_back({{}, carryOffset_, true});
            carry_.clear();
            skipping_ = true;
        }
    }
}

}  // namespace scanfiles
