#include "image/checksum.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "options/option_parser.h"
#include "support/checksum_model.h"
#include "support/records.h"

namespace quillet {
namespace {

using quillet_test::modelChecksum;
using quillet_test::ModelKind;
using quillet_test::modelKinds;

const uint8_t* bytesOf(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

uint32_t computed(const ChecksumKind& kind, const std::string& text) {
  CrcTables tables;
  ChecksumState state = startChecksum(kind, tables);
  addToChecksum(state, bytesOf(text), text.size());
  return checksumValue(state);
}

TEST(Checksum, EveryKindGivesItsCheckValue) {
  ASSERT_EQ(modelKinds().size(), kChecksumKindCount);
  for (uint32_t number = 1; number <= kChecksumKindCount; ++number) {
    const ModelKind& model = modelKinds()[number - 1];
    SCOPED_TRACE(model.name);
    const ChecksumKind* kind = checksumKind(number);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->name, model.name);
    EXPECT_EQ(kind->widthBytes, model.widthBytes);
    EXPECT_EQ(computed(*kind, "123456789"), model.check);
    // The model that the other tests trust is checked by the catalogue too.
    EXPECT_EQ(modelChecksum(model, "123456789"), model.check);
  }
  EXPECT_EQ(checksumKind(0), nullptr);
  EXPECT_EQ(checksumKind(kChecksumKindCount + 1), nullptr);
}

// Over a whole image and over the short texts whose lengths reach every tail of the loop that
// takes eight bytes at a time, against the bit-by-bit model; and the same bytes handed over in
// pieces, cut anywhere, give the same value.
TEST(Checksum, EveryKindMatchesTheModel) {
  const std::string image = quillet_test::patternBytes(0x10000, 28);
  const std::string ones(0x10000, '\xFF');
  for (uint32_t number = 1; number <= kChecksumKindCount; ++number) {
    const ModelKind& model = modelKinds()[number - 1];
    SCOPED_TRACE(model.name);
    const ChecksumKind& kind = *checksumKind(number);
    EXPECT_EQ(computed(kind, image), modelChecksum(model, image)) << "the whole image";
    EXPECT_EQ(computed(kind, ones), modelChecksum(model, ones)) << "a blank ROM";
    for (size_t length = 0; length <= 40; ++length) {
      const std::string text = image.substr(0x1234, length);
      EXPECT_EQ(computed(kind, text), modelChecksum(model, text)) << length << " bytes";
    }
    const uint32_t whole = modelChecksum(model, image);
    for (const std::vector<size_t>& cuts : std::vector<std::vector<size_t>>{
             {1}, {7, 8}, {3, 11, 29, 0x7FFE}, {0x8000}, {0xFFFF}, {0, 0, 0x10000}}) {
      CrcTables tables;
      ChecksumState state = startChecksum(kind, tables);
      size_t from = 0;
      for (size_t cut : cuts) {
        addToChecksum(state, bytesOf(image) + from, cut - from);
        from = cut;
      }
      addToChecksum(state, bytesOf(image) + from, image.size() - from);
      EXPECT_EQ(checksumValue(state), whole) << "cut at " << cuts.front() << " and on";
    }
  }
}

// The option knows the kinds by their names and sizes, the catalogue by their numbers: every
// name the option takes must reach the kind of its check value, with the size it refuses by.
TEST(Checksum, EveryNameOfTheOptionNamesItsKind) {
  for (const ModelKind& model : modelKinds()) {
    std::vector<std::string> names = model.aliases;
    names.push_back(model.name);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      RunSettings settings;
      ASSERT_TRUE(parseOption(("-CH=" + name).c_str(), optionTable, settings));
      const ChecksumKind* kind = checksumKind(settings.checksumKind);
      ASSERT_NE(kind, nullptr);
      EXPECT_EQ(kind->name, model.name);
      EXPECT_EQ(computed(*kind, "123456789"), model.check);
      RunSettings top;
      EXPECT_EQ(parseOption(("-CH=" + name + ",FFFF,BE").c_str(), optionTable, top),
                kind->widthBytes == 1);
      RunSettings below;
      EXPECT_EQ(parseOption(("-CH=" + name + ",FFFE,BE").c_str(), optionTable, below),
                kind->widthBytes <= 2);
      RunSettings noOrder;
      EXPECT_EQ(parseOption(("-CH=" + name + ",0").c_str(), optionTable, noOrder),
                kind->widthBytes == 1);
    }
  }
}

}  // namespace
}  // namespace quillet
