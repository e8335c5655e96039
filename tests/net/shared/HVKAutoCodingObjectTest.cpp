/*
 * Shows how an object is archived to a dictionary and rebuilt from it using one list of its
 * fields. Each class names its fields in codingFields, and both directions go through that list by
 * reference, so a field left out of it is neither written nor read.
 */
#include "net/shared/HVKAutoCodingObject.h"

#include <gtest/gtest.h>

namespace {

class Book : public HVKAutoCodingObject {
 public:
  Value title;
  // A starting value other than null lets the test tell a field that was left alone from one that
  // was cleared.
  Value tags = Value::array({"new"});

 protected:
  void codingFields(Fields& fields) override {
    fields.add("title", title);
    fields.add("tags", tags);
  }
};

class SignedBook : public Book {
 public:
  Value signer;

 protected:
  void codingFields(Fields& fields) override {
    // The override replaces the base list, so without this call title and tags would be missing
    // from the archive of a SignedBook.
    Book::codingFields(fields);
    fields.add("signer", signer);
  }
};

TEST(HVKAutoCodingObjectTest, ArchivesEveryListedFieldOfTheClassChain) {
  SignedBook book;
  book.title = "Harbour";
  book.tags = Value::array({"sea", 3});
  book.signer = Value::dictionary({{"name", "A."}});
  Value archive;
  book.encodeWithCoder(archive);
  EXPECT_EQ(archive, Value::dictionary({{"title", "Harbour"}, {"tags", Value::array({"sea", 3})},
                                        {"signer", Value::dictionary({{"name", "A."}})}}));
  Ref<SignedBook> copy = HVKAutoCodingDecode<SignedBook>(archive);
  EXPECT_EQ(copy->title, book.title);
  EXPECT_EQ(copy->tags, book.tags);
  EXPECT_EQ(copy->signer, book.signer);

  // Missing fields keep their initial values; what is not a dictionary decodes nothing.
  Ref<SignedBook> partial = HVKAutoCodingDecode<SignedBook>(Value::dictionary({{"title", "Only"}, {"extra", 1}}));
  EXPECT_EQ(partial->title, Value("Only"));
  EXPECT_EQ(partial->tags, Value::array({"new"}));
  EXPECT_TRUE(partial->signer.isNull());
  EXPECT_EQ(HVKAutoCodingDecode<Book>(Value("junk"))->tags, Value::array({"new"}));
}

}  // namespace
