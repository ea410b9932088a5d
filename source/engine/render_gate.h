#pragma once

#include <atomic>
#include <cstdint>

namespace quillon
{
/** The hand-over between the audio thread, which renders blocks, and the message thread, which reconfigures what
    the blocks use. The audio thread brackets every block with a `RenderGate::Block`; the message thread calls
    `suspend` before it changes anything the blocks read and `enable` when it is done.

    `suspend` returns only once no block that may have seen rendering enabled is still running: at once when
    rendering was off or no block is inside, otherwise when the block inside ends, so a long or stalled callback
    never shares the renderer's state with the message thread and a stopped device costs no wait. */
class RenderGate
{
  public:
    /** Brackets one block on the audio thread; every path out of the block ends it. Never waits. */
    class Block
    {
      public:
        explicit Block(RenderGate& gate) noexcept;
        ~Block();
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        /** Whether this block may render (read once, when the block began). */
        bool renderEnabled() const noexcept { return enabled; }

      private:
        RenderGate& gate;
        bool enabled;
    };

    /** Message thread: no block may render until `enable`; returns once none that could is running. */
    void suspend();
    /** Message thread: blocks may render again. */
    void enable() noexcept { renderEnabled.store(true); }

    /** Whether blocks may render now. */
    bool isEnabled() const noexcept { return renderEnabled.load(); }
    /** Blocks ended so far. */
    std::int32_t blocksEnded() const noexcept { return blockCounter.load(); }
    /** Whether a block is running now. Read after a request the blocks check at their start (the request's
        store and this load both sequentially consistent), false means that every later block sees the
        request. */
    bool blockRunning() const noexcept { return insideBlock.load(); }

  private:
    std::atomic<bool> renderEnabled{false};
    std::atomic<std::int32_t> blockCounter{0};
    std::atomic<bool> insideBlock{false};
};
} // namespace quillon
