#include "engine/render_gate.h"

#include <chrono>
#include <thread>

namespace quillon
{
RenderGate::Block::Block(RenderGate& owner) noexcept : gate(owner)
{
    // Entering before reading the switch pairs with suspend(), which writes the switch before it looks inside.
    gate.insideBlock.store(true);
    enabled = gate.renderEnabled.load();
}

RenderGate::Block::~Block()
{
    gate.insideBlock.store(false);
    gate.blockCounter.fetch_add(1);
}

void RenderGate::suspend()
{
    // Already off: the suspension that turned rendering off returned only once no block that saw it on ran.
    if (!renderEnabled.exchange(false))
        return;
    const std::int32_t counter = blockCounter.load();
    // Nobody inside now: every later block enters before it reads the switch, so it sees rendering off. A block
    // inside may have seen it on and must end first, however long it runs; a stopped device costs no wait.
    while (insideBlock.load() && blockCounter.load() == counter)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace quillon
