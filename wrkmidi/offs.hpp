// The Note Offs still to come in the track being written, smallest first.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace wrkmidi {

// A Note Off still to come: its place among the others as one number, its
// tick in the high half and the rank of its note (the note's index among the
// track's events) in the low half, so that the smallest is the earliest, the
// first-ranked of one tick; and the status and the key it writes, so that
// its note need not be looked up again.
struct PendingOff {
    std::uint64_t order;
    std::uint8_t status;
    std::uint8_t key;

    std::uint32_t tick() const { return static_cast<std::uint32_t>(order >> 32); }
    friend bool operator>(const PendingOff& a, const PendingOff& b) { return a.order > b.order; }
};

inline constexpr PendingOff pendingOff(std::uint32_t tick, std::uint32_t rank, std::uint8_t status, std::uint8_t key)
{
    return {std::uint64_t{tick} << 32 | rank, status, key};
}

// A song's notes overlap a few at a time, so the queue is usually a short
// list in order from `head_` on, where a new Note Off, mostly the latest,
// finds its place a step or two from the end, and the next one is taken by
// moving the head. Past kLongest entries (chords of hundreds of long notes) it turns
// into a heap until it is empty again, so that no track costs more than a
// logarithm a note.
class OffQueue {
public:
    bool empty() const { return head_ == offs_.size(); }
    // In order and as a heap alike, the smallest stands at the head.
    const PendingOff& next() const { return offs_[head_]; }
    // Whether a Note Off falls at or before `tick`.
    bool dueBy(std::uint32_t tick) const { return !empty() && next().tick() <= tick; }
    void clear()
    {
        offs_.clear();
        head_ = 0;
        sorted_ = true;
    }

    void push(PendingOff off)
    {
        if (sorted_ && offs_.size() - head_ == kLongest)
            makeHeap();
        offs_.push_back(off);
        if (!sorted_)
            return std::push_heap(heap(), offs_.end(), std::greater<>{});
        PendingOff* first = offs_.data() + head_;
        PendingOff* at = offs_.data() + offs_.size() - 1;
        for (; at != first && at[-1] > off; --at)
            at[0] = at[-1];
        *at = off;
    }

    // Hands each Note Off due by `tick` to `write`, in order, and takes it:
    // a list's due entries in one sweep, whose place in the list stays in
    // registers while `write` writes, then a heap's one by one.
    template <typename Write>
    void takeDueBy(std::uint32_t tick, Write&& write)
    {
        if (!sorted_) {
            for (; dueBy(tick); pop())
                write(next());
            return;
        }
        const PendingOff* offs = offs_.data();
        std::size_t k = head_;
        std::size_t end = offs_.size();
        for (; k < end && offs[k].tick() <= tick; ++k)
            write(offs[k]);
        head_ = k;
        tidy();
    }

    void pop()
    {
        if (sorted_) {
            ++head_;
        } else {
            std::pop_heap(heap(), offs_.end(), std::greater<>{});
            offs_.pop_back();
        }
        tidy();
    }

private:
    static constexpr std::size_t kLongest = 32;

    // Back to an empty list once all is taken; the taken entries dropped
    // once there are many.
    void tidy()
    {
        if (empty())
            return clear();
        if (head_ >= kLongest)
            dropTaken();
    }

    std::vector<PendingOff>::iterator heap() { return offs_.begin() + static_cast<std::ptrdiff_t>(head_); }

    // Once they are half of the list, so that each entry is moved once on average.
    void dropTaken()
    {
        if (head_ * 2 < offs_.size())
            return;
        offs_.erase(offs_.begin(), heap());
        head_ = 0;
    }

    void makeHeap()
    {
        sorted_ = false;
        std::make_heap(heap(), offs_.end(), std::greater<>{});
    }

    std::vector<PendingOff> offs_;
    std::size_t head_ = 0;  // the entries before it have been taken
    bool sorted_ = true;
};

}  // namespace wrkmidi
