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
    renderEnabled.store(false);
    const std::int32_t counter = blockCounter.load();
    const auto start = std::chrono::steady_clock::now();
    const auto giveUp = std::chrono::milliseconds(giveUpMilliseconds);
    while (blockCounter.load() == counter && std::chrono::steady_clock::now() - start < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A block ended after the switch was written: any block still to come sees it. Otherwise the device called
    // nothing for 250 ms; a block inside now may have seen rendering enabled, so it must end first.
    while (blockCounter.load() == counter && insideBlock.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace quillon
