/*
 * Keeps a sorted, zero-ended array of zoom scale denominators and the index of the current one.
 * insert and removeAt shift the array and move index_ so that the current value stays current
 * where it can. addMapSteps swaps the standard steps near a map's own scale for the steps mapSteps
 * derives from it, and removeMapSteps undoes that. Both then reselect the entry nearest the scale
 * that was current before.
 */
#include "ui/views/ScaleList.h"

#include <cstdlib>

namespace trek {

const std::array<int32_t, 18>& ScaleList::standardSteps() {
    // Factors 2.5, 2, 2 in turn from 1000, then the largest scale.
    static const std::array<int32_t, 18> steps = {
        1000,     2500,     5000,      10000,     25000,     50000,     100000,    250000,    500000,
        1000000,  2500000,  5000000,   10000000,  25000000,  50000000,  100000000, 250000000, 500000000,
    };
    return steps;
}

std::array<int64_t, 8> ScaleList::mapSteps(int32_t ownScale) {
    const int64_t s = ownScale;
    // Example S = 25000: 6251, 12501, 18751, 25000, 37500, 50000, 100000, 200000. The 64-bit
    // products can pass kMaxScale, so callers filter them.
    return {s / 4 + 1, s / 2 + 1, 3 * s / 4 + 1, s, 3 * s / 2, 2 * s, 4 * s, 8 * s};
}

ScaleList::ScaleList() {
    for (int32_t v : standardSteps()) insert(v);
    selectNearest(kStartScale);
}

bool ScaleList::insert(int32_t value) {
    if (value < kMinScale || value > kMaxScale || count_ >= kCapacity) return false;
    size_t pos = 0;
    while (pos < count_ && values_[pos] < value) ++pos;
    if (pos < count_ && values_[pos] == value) return false;
    for (size_t i = count_; i > pos; --i) values_[i] = values_[i - 1];
    values_[pos] = value;
    ++count_;
    // values_ has kCapacity + 1 slots, so the ending 0 fits even when the list is full.
    values_[count_] = 0;
    // An insert at or before the current position pushes the current value up one slot. The first
    // insert leaves index_ at 0.
    if (count_ > 1 && pos <= index_) ++index_;
    return true;
}

void ScaleList::removeAt(size_t pos) {
    for (size_t i = pos; i + 1 < count_; ++i) values_[i] = values_[i + 1];
    --count_;
    values_[count_] = 0;
    // Removing the current entry makes the next larger value current, or the new last entry when
    // it was the last.
    if (pos < index_ || (index_ == count_ && index_ > 0)) --index_;
}

bool ScaleList::remove(int32_t value) {
    for (size_t i = 0; i < count_; ++i) {
        if (values_[i] != value) continue;
        removeAt(i);
        return true;
    }
    return false;
}

bool ScaleList::step(int direction) {
    if (direction < 0) {
        if (index_ == 0) return false;
        --index_;
        return true;
    }
    if (direction > 0) {
        if (index_ + 1 >= count_) return false;
        ++index_;
        return true;
    }
    return false;
}

void ScaleList::setIndex(size_t index) { index_ = count_ == 0 ? 0 : (index < count_ ? index : count_ - 1); }

size_t ScaleList::nearestIndex(int32_t scale) const {
    size_t best = 0;
    int64_t bestDiff = INT64_MAX;
    for (size_t i = 0; i < count_; ++i) {
        const int64_t d = std::llabs(int64_t(values_[i]) - scale);
        if (d < bestDiff) {
            bestDiff = d;
            best = i;
        }
    }
    return best;
}

void ScaleList::addMapSteps(int32_t ownScale) {
    if (ownScale <= 0) return;
    const int32_t keep = current();
    // Example S = 25000: low 4166 and high 300000, so 5000 through 250000 go. This frees room
    // before the eight map steps are inserted.
    const int64_t low = ownScale / 6, high = int64_t(ownScale) * 12;
    for (int32_t v : standardSteps())
        if (v >= low && v <= high) remove(v);
    for (int64_t v : mapSteps(ownScale))
        if (v <= kMaxScale) insert(static_cast<int32_t>(v));
    selectNearest(keep);
}

void ScaleList::removeMapSteps(int32_t ownScale) {
    if (ownScale <= 0) return;
    const int32_t keep = current();
    // Map steps are removed before the standard ones return, so a standard step equal to a map
    // step (25000 for S = 25000) is put back rather than lost.
    for (int64_t v : mapSteps(ownScale))
        if (v <= kMaxScale) remove(static_cast<int32_t>(v));
    const int64_t low = ownScale / 6, high = int64_t(ownScale) * 12;
    for (int32_t v : standardSteps())
        if (v >= low && v <= high) insert(v);
    selectNearest(keep);
}

}  // namespace trek
