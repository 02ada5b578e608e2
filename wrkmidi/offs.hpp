// The Note Offs still to come in the track being written, smallest first.
#pragma once

#include <algorithm>
#include <cstddef>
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

// The storage of the Note Offs of one track after another: a track's are
// queued and taken through an OffQueue::Run, which starts empty.
class OffQueue {
public:
    class Run;

    // The entries [head, end) of the storage: a list in order or a heap, the
    // smallest at the head either way. A push that finds the end at the
    // limit takes the slow way (madeRoom): a list's limit is at most
    // kLongest entries past its head, a heap's is its end.
    struct Span {
        PendingOff* head;
        PendingOff* end;
        PendingOff* limit;
        bool heap;
    };

    // A list of this many entries becomes a heap at the next push.
    static constexpr std::size_t kLongest = 32;

    // Room at the end for one more entry, a list of kLongest entries made a
    // heap first, and the limit moved on. The entries move to the front of
    // the storage when its end is reached; it doubles once they fill half of
    // it, so that each is moved once on average.
    Span madeRoom(Span s);

private:
    // An empty list at the front of the storage, its limit there too.
    Span start() { return {offs_.data(), offs_.data(), offs_.data(), false}; }

    static constexpr std::size_t kFirstSize = 256;

    // The entries at the front of the storage, grown where they fill half of it.
    Span moved(Span s);

    std::vector<PendingOff> offs_;
};

// A track's Note Offs, queued and taken by the loop over its events: as a
// local variable it keeps its span in registers. A song's notes overlap a few
// at a time, so the queue is usually a short list, where a new Note Off,
// mostly the latest, finds its place a step or two from the end, and the due
// ones are taken by moving the head. Past OffQueue::kLongest entries (chords
// of hundreds of long notes) it turns into a heap until it is empty again,
// so that no track costs more than a logarithm a note.
class OffQueue::Run {
public:
    explicit Run(OffQueue& queue) : queue_(queue), s_{queue.start()} {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    bool empty() const { return s_.head == s_.end; }
    // Whether a Note Off falls at or before `tick`.
    bool dueBy(std::uint32_t tick) const { return !empty() && s_.head->tick() <= tick; }

    void push(PendingOff off)
    {
        if (s_.end == s_.limit) [[unlikely]] {
            s_ = queue_.madeRoom(s_);
            if (s_.heap)
                return pushOnHeap(off);
        }
        PendingOff* at = s_.end++;
        for (; at != s_.head && at[-1] > off; --at)
            at[0] = at[-1];
        *at = off;
    }

    // Hands each Note Off due by `tick` to `write`, in order, and takes it:
    // a list's due entries in one sweep, a heap's one by one.
    template <typename Write>
    void takeDueBy(std::uint32_t tick, Write&& write)
    {
        if (s_.heap) {
            for (; dueBy(tick); s_ = popped(s_))
                write(*s_.head);
            return;
        }
        PendingOff* k = s_.head;
        for (; k != s_.end && k->tick() <= tick; ++k)
            write(*k);
        s_.head = k;
    }

private:
    void pushOnHeap(PendingOff off)
    {
        *s_.end++ = off;
        std::push_heap(s_.head, s_.end, std::greater<>{});
        s_.limit = s_.end;
    }
    // The heap without its head; back to a list once it is empty.
    static Span popped(Span s)
    {
        std::pop_heap(s.head, s.end, std::greater<>{});
        s.limit = --s.end;
        s.heap = s.head != s.end;
        return s;
    }

    OffQueue& queue_;
    Span s_;
};

}  // namespace wrkmidi
