// The byte sink under every text writer: a cheap non-virtual write over a
// staging buffer, and one virtual hook that delivers whole blocks.
//
// A buffered sink (buffer size above 0) hands its bytes to writeRaw in
// blocks of exactly the buffer size, the last one when it is flushed. An
// unbuffered sink gets every write as a block of its own, unless it stages
// writes (stageWrites): then it gets them in larger blocks, never a block
// that would start at or pass its stage limit, and it takes what is staged
// when it needs it (deliverStage, dropStage).
#pragma once

#include <cstdint>
#include <cstring>

class CWriter {
public:
    CWriter();
    virtual ~CWriter();

    CWriter(const CWriter&) = delete;
    CWriter& operator=(const CWriter&) = delete;

    // Delivers a block to the destination.
    virtual void writeRaw(const char* bytes, std::int32_t length) = 0;
    virtual bool isOk() { return true; }
    virtual void flush();

    // Counts the bytes; stages them when buffered, else delivers them at
    // once. Inline: every byte of the output comes through here.
    void write(const char* bytes, std::int64_t length)
    {
        if (bytes != nullptr && length > 0 && length <= m_end - m_cursor) {
            std::memcpy(m_cursor, bytes, static_cast<std::size_t>(length));
            m_cursor += length;
            return;
        }
        writeSlowly(bytes, length);
    }
    void writeByte(char byte)
    {
        if (m_cursor < m_end) {
            *m_cursor++ = byte;
            return;
        }
        writeSlowly(&byte, 1);
    }

    // Encoding straight into the staging buffer: up to room() bytes may be
    // put at cursor() and then counted with advance(n), as one write of n
    // bytes would. Room is 0 where bytes must go through write: an
    // unbuffered sink, or near a position the sink must see a write start.
    std::int64_t room() const { return m_end > m_cursor ? m_end - m_cursor : 0; }
    char* cursor() const { return m_cursor; }
    void advance(std::int64_t n) { m_cursor += n; }
    // Room for at least n bytes, by delivering what is staged where the sink
    // takes blocks of any size; false where it cannot be made.
    bool makeRoom(std::int64_t n);

    // The base flush: staged bytes go to writeRaw, whatever the sink's own
    // flush would also do to its destination.
    void deliverStaged();

    std::int64_t total() const { return m_total + stagedLength(); }
    std::int32_t bufferSize() const { return m_bufferSize; }
    std::int64_t stagedLength() const { return m_cursor - m_stage; }

protected:
    // 0 makes the sink unbuffered; a larger size reserves staging room for it.
    void setBufferSize(std::int32_t size);
    // An unbuffered sink that takes its writes in blocks of up to capacity
    // bytes, from now on.
    void stageWrites(std::int32_t capacity);
    // Writes may be staged while they start less than bytes after the
    // first staged byte; a write that starts later reaches writeRaw alone.
    void setStageLimit(std::int64_t bytes);
    // What an unbuffered sink has staged, to writeRaw now.
    void deliverStage();
    // Forgets what an unbuffered sink has staged (the total keeps it).
    void dropStage();

private:
    void writeSlowly(const char* bytes, std::int64_t length);
    void writeBuffered(const char* bytes, std::int64_t length);
    void writeStaged(const char* bytes, std::int64_t length);
    // Straight to writeRaw, in pieces that its 32-bit count takes.
    void deliver(const char* bytes, std::int64_t length);
    void reserveStage(std::int64_t capacity);
    // Where the inline paths must stop: they never fill the stage up.
    void placeEnd();

    std::int64_t m_total = 0;
    char* m_stage = nullptr;
    char* m_cursor = nullptr;
    char* m_end = nullptr;
    std::int64_t m_capacity = 0;
    std::int32_t m_bufferSize = 512;
    // Staging of an unbuffered sink: its block size and limit.
    std::int32_t m_stageBlock = 0;
    std::int64_t m_stageLimit = 0;
};
