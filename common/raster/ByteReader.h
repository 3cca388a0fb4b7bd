#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstdint>
#include <cstring>
#include <span>

namespace dravix::raster {

// The one way a decoder reads file data: little-endian values from a bounded view.
// A read past the end yields zero and leaves the reader failed, so a record handler can read
// all its fields and check ok() once. Offsets and lengths are 64-bit and checked before use.
class ByteReader {
  public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
    static ByteReader of(const QByteArray& bytes) {
        return ByteReader(std::span<const uint8_t>(
            reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    }

    qint64 size() const { return qint64(data_.size()); }
    qint64 pos() const { return pos_; }
    qint64 remaining() const { return size() - pos_; }
    bool ok() const { return ok_; }
    bool has(qint64 n) const { return ok_ && n >= 0 && n <= remaining(); }
    std::span<const uint8_t> data() const { return data_; }

    bool seek(qint64 pos) {
        if (!ok_ || pos < 0 || pos > size()) return fail();
        pos_ = pos;
        return true;
    }
    bool skip(qint64 n) {
        if (!has(n)) return fail();
        pos_ += n;
        return true;
    }

    uint8_t u8() { return uint8_t(read(1)); }
    uint16_t u16() { return uint16_t(read(2)); }
    int16_t i16() { return int16_t(uint16_t(read(2))); }
    uint32_t u32() { return uint32_t(read(4)); }
    int32_t i32() { return int32_t(uint32_t(read(4))); }
    float f32() {
        const uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    // n bytes from the current position; empty (and failed) when fewer remain.
    std::span<const uint8_t> bytes(qint64 n) {
        if (!has(n)) {
            fail();
            return {};
        }
        auto s = data_.subspan(size_t(pos_), size_t(n));
        pos_ += n;
        return s;
    }

    // A reader over [offset, offset + length) of this view; failed when that range is not
    // wholly inside it.
    ByteReader sub(qint64 offset, qint64 length) const {
        ByteReader r;
        if (offset < 0 || length < 0 || offset > size() || length > size() - offset) {
            r.ok_ = false;
            return r;
        }
        r.data_ = data_.subspan(size_t(offset), size_t(length));
        return r;
    }
    // From offset to the end of this view.
    ByteReader tail(qint64 offset) const {
        return sub(offset, offset <= size() ? size() - offset : -1);
    }

  private:
    bool fail() {
        ok_ = false;
        return false;
    }
    uint64_t read(int n) {
        if (!has(n)) {
            fail();
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint64_t(data_[size_t(pos_ + i)]) << (8 * i);
        pos_ += n;
        return v;
    }

    std::span<const uint8_t> data_;
    qint64 pos_ = 0;
    bool ok_ = true;
};

}  // namespace dravix::raster
