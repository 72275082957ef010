/*
 * Reference counting for NodeText's shared Held block: a copy adds a holder, and drop removes one,
 * deleting the block when the last goes.
 */
#include "model/graph/NodeText.h"

namespace velquine {

NodeText::NodeText(const NodeText& other) noexcept : held_(other.held_)
{
    if (held_)
        held_->holders.fetch_add(1, std::memory_order_relaxed);
}

NodeText::~NodeText()
{
    drop();
}

NodeText& NodeText::operator=(std::string text)
{
    // The new block is made before drop, so a failed allocation leaves the old text in place.
    Held* made = text.empty() ? nullptr : new Held{{1}, std::move(text)};
    drop();
    held_ = made;
    return *this;
}

void NodeText::drop() noexcept
{
    if (held_ && held_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete held_;
    held_ = nullptr;
}

} // namespace velquine
