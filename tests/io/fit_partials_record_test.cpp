/*
 * Checks the stored form of partial-derivative records from single numbers up to whole files.
 * Numbers are encoded to ten-byte extended images and compared with hand-made bytes. Records are
 * encoded with distinct values, and the bytes are probed at literal offsets before the whole
 * record is decoded again. The file tests write, rewrite in place and reread such records in a
 * scratch directory, each stage closing its file before the next opens it, and end with a missing
 * and a truncated file.
 */
#include <array>
#include "orbitlib/core/constants.h"
#include "orbitlib/fit/partials_record.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "orbitlib/io/partials_file.h"
#include "orbitlib/io/failure.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {

// The image starts out zeroed, so a list shorter than the image leaves the remaining bytes zero; a
// list must not be longer than the image.
ExtendedBytes Bytes(std::initializer_list<int> b) {
    ExtendedBytes out{};
    std::size_t i = 0;
    for (int v : b) out[i++] = static_cast<std::uint8_t>(v);
    return out;
}

// The result depends on the seed alone, so a test can rebuild the expected record instead of
// keeping a copy. Values such as 1/3 have no finite binary form, so digits lost in storage show up
// as inequality.
PartialsRecord SampleRecord(Real seed) {
    PartialsRecord r;
    r.Epoch = 56232.0L + seed / 7.0L;
    r.Observed = Vector3(-15000.123456L * seed, 22000.5L, 12345.678901L);
    r.PoleX = 0.145507L * ArcsecondToRadian;
    r.PoleY = 0.311622L * ArcsecondToRadian;
    r.Ut1MinusUtc = 0.3469742L;
    r.Residual = Vector3(1.0L / 3.0L, -2.5L, 1e-300L);
    r.Computed = Vector3(-15000.1L, 22000.4L, 12345.6L * seed);
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= 7; ++j) r.Partial(k, j) = std::sin(Real(10 * k + j) + seed) * 1000.0L;
    return r;
}

}  // namespace

TEST(PartialsRecord, SizeAndOffsets) {
    // One epoch, three observed coordinates, three Earth orientation values, three residuals,
    // three computed coordinates and 3 x 7 partials make 34 numbers of ten bytes each.
    EXPECT_EQ(PartialsRecordSize, 340u);
    EXPECT_EQ(EpochOffset, 0u);
    EXPECT_EQ(ObservedOffset, 10u);
    EXPECT_EQ(PoleXOffset, 40u);
    EXPECT_EQ(PoleYOffset, 50u);
    EXPECT_EQ(Ut1MinusUtcOffset, 60u);
    EXPECT_EQ(ResidualOffset, 70u);
    EXPECT_EQ(ComputedOffset, 100u);
    // Partials are stored row by row with both indices counted from 1: 130 + 70 (k - 1) + 10 (j -
    // 1), so (3, 7) lies at 130 + 140 + 60 = 330.
    EXPECT_EQ(PartialOffset(1, 1), 130u);
    EXPECT_EQ(PartialOffset(1, 7), 190u);
    EXPECT_EQ(PartialOffset(2, 1), 200u);
    EXPECT_EQ(PartialOffset(3, 7), 330u);

    // Every field lands at its offset: put distinct values in and look at
    // the bytes there.
    PartialsRecord r;
    r.Epoch = 1.0L;
    r.Observed = Vector3(2, 3, 4);
    r.PoleX = 5;
    r.PoleY = 6;
    r.Ut1MinusUtc = 7;
    r.Residual = Vector3(8, 9, 10);
    r.Computed = Vector3(11, 12, 13);
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= 7; ++j) r.Partial(k, j) = 100 * k + j;
    const RecordBytes bytes = EncodeRecord(r);
    // Reads straight from the bytes at literal offsets, so a misplacement shared by the record
    // encoder and decoder cannot cancel out.
    const auto at = [&](std::size_t offset) { return DecodeExtended(bytes.data() + offset); };
    EXPECT_EQ(at(0), 1.0L);
    EXPECT_EQ(at(10), 2.0L);
    EXPECT_EQ(at(30), 4.0L);
    EXPECT_EQ(at(40), 5.0L);
    EXPECT_EQ(at(50), 6.0L);
    EXPECT_EQ(at(60), 7.0L);
    EXPECT_EQ(at(70), 8.0L);
    EXPECT_EQ(at(90), 10.0L);
    EXPECT_EQ(at(100), 11.0L);
    EXPECT_EQ(at(120), 13.0L);
    EXPECT_EQ(at(130), 101.0L);
    // Row and column count from 0 in this sum: 130 + 70 + 30 = 230 holds k = 2, j = 4, hence 204.
    EXPECT_EQ(at(130 + 70 * 1 + 10 * 3), 204.0L);
    EXPECT_EQ(at(330), 307.0L);
    EXPECT_EQ(DecodeRecord(bytes), r);
}

TEST(PartialsRecord, PreciseModelRecordOfElevenUnknowns) {
    // The same header fields, then the eleven partials of X, of Y and of Z:
    // 130 + 3 x 11 x 10 = 460 bytes.
    EXPECT_EQ(RecordSizeFor(11), 460u);
    // The third argument is the number of unknowns. It sets the row length, here 110 bytes, so (3,
    // 11) lies at 130 + 220 + 100 = 450.
    EXPECT_EQ(PartialOffset(1, 11, 11), 230u);
    EXPECT_EQ(PartialOffset(2, 1, 11), 240u);
    EXPECT_EQ(PartialOffset(3, 11, 11), 450u);
    PartialsRecord r;
    r.Epoch = 1.0L;
    r.Computed = Vector3(11, 12, 13);
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= 11; ++j) r.Partial(k, j) = 100 * k + j;
    std::array<std::uint8_t, 460> bytes{};
    EncodeRecord(r, 11, bytes.data());
    const auto at = [&](std::size_t offset) { return DecodeExtended(bytes.data() + offset); };
    EXPECT_EQ(at(0), 1.0L);
    EXPECT_EQ(at(120), 13.0L);
    EXPECT_EQ(at(130), 101.0L);
    EXPECT_EQ(at(230), 111.0L);
    EXPECT_EQ(at(240), 201.0L);
    EXPECT_EQ(at(130 + 110 * 2 + 10 * 6), 307.0L);
    EXPECT_EQ(at(450), 311.0L);
    EXPECT_EQ(DecodeRecord(bytes.data(), 11), r);
}

TEST(PartialsRecord, ExtendedFormatImages) {
    // Images worked out by hand from the format: significand little-endian
    // in bytes 0..7, then sign and biased exponent (bias 16383).
    struct Case { Real value; ExtendedBytes image; const char* why; };
    // For 56232.5 the biased exponent is 16383 + 15 = 0x400E, stored as 0E 40, and the significand
    // begins DB A8 80, stored with its high byte last.
    const Case cases[] = {
        {1.0L, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}), "1 = 2^0: exponent 0x3FFF, integer bit"},
        {-2.0L, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}), "-2: sign, exponent 0x4000"},
        {0.75L, Bytes({0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFE, 0x3F}), "0.75 = 1.1b 2^-1"},
        {0.0L, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "zero"},
        {-0.0L, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}), "negative zero keeps its sign"},
        {std::numeric_limits<Real>::denorm_min(), Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "smallest subnormal"},
        {std::numeric_limits<Real>::min(), Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00}), "smallest normal"},
        {std::numeric_limits<Real>::max(),
         Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F}), "largest finite"},
        {std::numeric_limits<Real>::infinity(), Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}), "infinity"},
        {56232.5L, Bytes({0, 0, 0, 0, 0, 0x80, 0xA8, 0xDB, 0x0E, 0x40}),
         "an epoch: 56232.5 = 1101101110101000.1b, exponent 15"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeExtended(c.value), c.image) << c.why;
        const Real back = DecodeExtended(c.image.data());
        EXPECT_EQ(back, c.value) << c.why;
        // Zero and negative zero compare equal, so the sign needs its own check.
        EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << c.why;
    }
    // A NaN equals nothing, itself included, so it cannot join the table. The mask drops the sign
    // bit and leaves the exponent, which must be all ones.
    const ExtendedBytes nan = EncodeExtended(std::numeric_limits<Real>::quiet_NaN());
    EXPECT_EQ(nan[9] & 0x7F, 0x7F);
    EXPECT_EQ(nan[8], 0xFF);
    EXPECT_TRUE(std::isnan(DecodeExtended(nan.data())));
}

TEST(PartialsRecord, ExtendedRoundTripIsBitForBit) {
    // Values with all 64 significand bits in use, across the exponent range.
    const Real values[] = {1.0L / 3.0L, -std::sqrt(2.0L) * 1e-200L, 3.0e4000L, -7.0e-4940L,
                           56232.123456789012345L, 0.001L, 1e-10L, -1e-06L};
    // 3.0e4000 and -7.0e-4940 lie outside the range of double, so a detour through double would
    // turn them into infinity and zero.
    for (Real v : values) {
        const ExtendedBytes image = EncodeExtended(v);
        const Real back = DecodeExtended(image.data());
        // Compares only the bytes of the format, since a long double may occupy more memory and
        // its padding has no defined value.
        EXPECT_EQ(std::memcmp(&back, &v, ExtendedSize), 0) << orbittest::Show(v) << " read back bit for bit";
#if defined(__x86_64__) || defined(__i386__)
        // Here long double is the extended format itself: its first ten bytes
        // in memory are the image.
        EXPECT_EQ(std::memcmp(&v, image.data(), ExtendedSize), 0) << orbittest::Show(v) << " matches the machine format";
#endif
    }
}

TEST(PartialsFile, AppendReadRewriteAndCount) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const std::string path = (dir / "der.tmp").string();
    {
        PartialsFile file(path, PartialsFile::Mode::Create);
        for (int i = 0; i < 3; ++i) file.Append(SampleRecord(i));
        EXPECT_EQ(file.RecordCount(), 3);
        file.Close();
    }
    EXPECT_EQ(std::filesystem::file_size(path), 3u * 340u);
    {
        // Read one, rewrite it in place, read the next: the pattern of the
        // partial-derivative passes.
        PartialsFile file(path, PartialsFile::Mode::Update);
        PartialsRecord r;
        int count = 0;
        while (file.ReadNext(r)) {
            EXPECT_EQ(r, SampleRecord(count));
            // A different value for each record, so a rewrite that lands in the wrong place is
            // noticed in the final reading.
            r.Residual(1) = 100.0L + count;
            // Reading has already moved on by one, so the record just read is one back: after the
            // first read the position is 1 and the write goes to index 0. The write must leave the
            // reading position alone, or the next comparison fails.
            file.WriteAt(file.ReadPosition() - 1, r);
            ++count;
        }
        EXPECT_EQ(count, 3);
        file.Close();
    }
    PartialsFile file(path, PartialsFile::Mode::Read);
    PartialsRecord r;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(file.ReadNext(r));
        PartialsRecord expected = SampleRecord(i);
        expected.Residual(1) = 100.0L + i;
        EXPECT_EQ(r, expected);
    }
    EXPECT_FALSE(file.ReadNext(r));
    file.Rewind();
    EXPECT_TRUE(file.ReadNext(r));
    EXPECT_THROW(file.WriteAt(0, r), IoError) << "a file opened for reading refuses writes";
}

TEST(PartialsFile, FailuresAreReported) {
    const auto dir = orbittest::ScratchDirectory("fit");
    try {
        PartialsFile file((dir / "missing.tmp").string(), PartialsFile::Mode::Update);
        FAIL() << "opening a missing file must fail";
    } catch (const IoError& e) {
        EXPECT_EQ(e.Code(), IoFileNotFound);
    }
    const std::string cut = (dir / "cut.tmp").string();
    {
        std::ofstream out(cut, std::ios::binary);
        // One whole record and 17 bytes of a second. Zero bytes decode as zeros, so the first
        // record still reads normally.
        out << std::string(340 + 17, '\0');
    }
    PartialsFile file(cut, PartialsFile::Mode::Read);
    PartialsRecord r;
    EXPECT_TRUE(file.ReadNext(r));
    try {
        file.ReadNext(r);
        FAIL() << "a record cut short must fail";
    } catch (const IoError& e) {
        EXPECT_EQ(e.Code(), IoReadPastEnd);
        // The message counts records from 1, unlike the index given to WriteAt. A partial record
        // throws, whereas a file ending on a record boundary just makes ReadNext return false.
        EXPECT_NE(e.Reason().find("record 2"), std::string::npos) << e.Reason();
    }
}
