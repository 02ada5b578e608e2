#include "wrkmidi/offs.hpp"

namespace wrkmidi {

OffQueue::Span OffQueue::madeRoom(Span s)
{
    auto live = static_cast<std::size_t>(s.end - s.head);
    if (!s.heap && live == kLongest) {
        std::make_heap(s.head, s.end, std::greater<>{});
        s.heap = true;
    }
    if (s.end != s.limit)
        return s;
    if (live >= offs_.size() / 2) {
        std::vector<PendingOff> larger(std::max(kFirstSize, offs_.size() * 2));
        std::copy(s.head, s.end, larger.begin());
        offs_.swap(larger);
    } else {
        std::copy(s.head, s.end, offs_.begin());
    }
    s.head = offs_.data();
    s.end = s.head + live;
    s.limit = s.head + offs_.size();
    return s;
}

}  // namespace wrkmidi
