/*
 * Makes room for a push that found its span's end at the limit: madeRoom turns a full list into a
 * heap, has moved shift or enlarge the storage where its end is reached, and sets the new limit.
 */
#include "wrkmidi/offs.hpp"

namespace wrkmidi {

OffQueue::Span OffQueue::madeRoom(Span s)
{
    auto live = static_cast<std::size_t>(s.end - s.head);
    if (!s.heap && live == kLongest) {
        std::make_heap(s.head, s.end, std::greater<>{});
        s.heap = true;
    }
    if (s.end == offs_.data() + offs_.size())
        s = moved(s);
    auto room = static_cast<std::size_t>(offs_.data() + offs_.size() - s.head);
    s.limit = s.heap ? s.end : s.head + std::min(kLongest, room);
    return s;
}

OffQueue::Span OffQueue::moved(Span s)
{
    auto live = static_cast<std::size_t>(s.end - s.head);
    // With no storage yet, 0 >= 0 holds and kFirstSize entries are made.
    if (live >= offs_.size() / 2) {
        std::vector<PendingOff> larger(std::max(kFirstSize, offs_.size() * 2));
        std::copy(s.head, s.end, larger.begin());
        offs_.swap(larger);
    } else {
        std::copy(s.head, s.end, offs_.begin());
    }
    s.head = offs_.data();
    s.end = s.head + live;
    return s;
}

}  // namespace wrkmidi
