/*
 * Exercises JSONModel through three small models whose schemas list each property, its member and
 * whether it is required. Reading goes from a Value dictionary through the schema's key mapper
 * into typed members, and toDictionary takes the way back. The tests cover the mapping of names,
 * the refusals with their error code and key, and inputs that are very wide or very deep.
 * minimal() supplies just Sample's required keys, as a base to build on.
 */
#include <gtest/gtest.h>

#include "platform/foundation/JSONModel.h"

namespace {

struct Leaf : JSONModel<Leaf> {
  std::string title;
  static const JSONModelSchema<Leaf>& schema() {
    // Built once, on the first call, by the lambda, and shared by all Leaf objects after that.
    static const JSONModelSchema<Leaf> s = [] {
      JSONModelSchema<Leaf> schema;
      schema.add("title", &Leaf::title, true);
      return schema;
    }();
    return s;
  }
};

// A chain of itself, as deep as the input goes.
struct Node : JSONModel<Node> {
  uint64_t value = 0;
  Ref<Node> next;
  static const JSONModelSchema<Node>& schema() {
    static const JSONModelSchema<Node> s = [] {
      JSONModelSchema<Node> schema;
      // next has to be optional: if it were required, a chain could not end.
      schema.add("value", &Node::value, true).add("next", &Node::next, false);
      return schema;
    }();
    return s;
  }
};

struct Sample : JSONModel<Sample> {
  uint64_t ID = 0;
  int32_t count = 0;
  bool isOpen = false;
  std::string createTime;
  std::optional<std::string> note;
  std::optional<Value> score;
  std::optional<Date> updateTime;
  Ref<Leaf> leaf;
  std::vector<Ref<Leaf>> leaves;
  // Holds its items unconverted until models() is called, where leaves converts them with the rest
  // of the sample.
  JSONLazyModelArray<Leaf> lazy;
  static const JSONModelSchema<Sample>& schema() {
    static const JSONModelSchema<Sample> s = [] {
      JSONModelSchema<Sample> schema;
      schema.keyMapper = JSONKeyMapper::underscoreCaseToCamelCase();
      // Properties are added below by their own names, and the mapper finds the JSON key:
      // createTime reads create_time. These two pairs go against the rule, so ID reads id and
      // isOpen reads open.
      schema.keyMapper.updateWithDictionary({{"id", "ID"}, {"open", "isOpen"}});
      schema.add("ID", &Sample::ID, true)
          .add("count", &Sample::count, true)
          .add("isOpen", &Sample::isOpen, true)
          .add("createTime", &Sample::createTime, true)
          .add("note", &Sample::note, false)
          .add("score", &Sample::score, false)
          .add("updateTime", &Sample::updateTime, false)
          .add("leaf", &Sample::leaf, false)
          .add("leaves", &Sample::leaves, false)
          .add("lazy", &Sample::lazy, false);
      return schema;
    }();
    return s;
  }
};

Value minimal() {
  // Any one of these four missing makes Sample refuse the input; the rest may be absent.
  return Value::dictionary({{"id", 7}, {"count", -3}, {"open", true}, {"create_time", "now"}});
}

TEST(JSONKeyMapperTest, UnderscoreAndCamelCaseWithExceptionsBothWays) {
  JSONKeyMapper mapper = JSONKeyMapper::underscoreCaseToCamelCase();
  mapper.updateWithDictionary({{"works_id", "worksID"}, {"v", "customPayload"}});
  struct Case {
    const char* json;
    const char* property;
  } cases[] = {{"create_time", "createTime"}, {"is_on_pre", "isOnPre"}, {"works_id", "worksID"},
               {"v", "customPayload"},        {"title", "title"}};
  for (const Case& c : cases) {
    EXPECT_EQ(mapper.propertyNameForJSONKey(c.json), c.property);
    EXPECT_EQ(mapper.jsonKeyForPropertyName(c.property), c.json);
  }
  EXPECT_EQ(JSONKeyMapper::identity().jsonKeyForPropertyName("createTime"), "createTime");
}

TEST(JSONModelTest, ReadsListedKeysAndIgnoresOthers) {
  Value json = minimal();
  json.set("note", "hi");
  // A number given as text is read as a number, so "12" comes out as 12.
  json.set("score", "12");
  json.set("leaf", Value::dictionary({{"title", "a"}}));
  json.set("leaves", Value::array({Value::dictionary({{"title", "b"}})}));
  // The second dictionary has no title, which Leaf requires. In leaves it would refuse the whole
  // sample; here it is dropped when the items are converted.
  json.set("lazy", Value::array({Value::dictionary({{"title", "c"}}), Value::dictionary({{"other", 1}})}));
  json.set("unlisted", Value::array({1, 2}));
  Ref<NSError> error;
  auto sample = Sample::initWithDictionary(json, &error);
  ASSERT_TRUE(sample) << error->description();
  EXPECT_EQ(sample->ID, 7u);
  EXPECT_EQ(sample->count, -3);
  EXPECT_TRUE(sample->isOpen);
  EXPECT_EQ(sample->note, "hi");
  EXPECT_EQ(sample->score, Value(12));
  EXPECT_EQ(sample->leaf->title, "a");
  EXPECT_EQ(sample->leaves.at(0)->title, "b");
  // Converted on first read; the item that does not map is left out.
  ASSERT_EQ(sample->lazy.models().size(), 1u);
  EXPECT_EQ(sample->lazy.models()[0]->title, "c");
  Value back = sample->toDictionary();
  EXPECT_EQ(back["id"], Value(7));
  EXPECT_EQ(back["open"], Value(true));
  EXPECT_EQ(back["create_time"], Value("now"));
  // An optional property that was not set is left out of the dictionary.
  EXPECT_FALSE(back.find("update_time"));
}

TEST(JSONModelTest, RefusalsNameTheKey) {
  struct Case {
    const char* name;
    const char* key;
    Value value;  // null with `remove`: the key is taken out
    bool remove;
    int64_t code;
  } cases[] = {
      {"a missing required key", "create_time", Value(), true, JSONModelErrorMissingKey},
      {"a required key holding null", "id", Value(), false, JSONModelErrorMissingKey},
      {"a negative unsigned", "id", Value(-1), false, JSONModelErrorBadValue},
      {"a fraction", "id", Value(1.5), false, JSONModelErrorBadValue},
      {"a 32-bit overflow", "count", Value(int64_t{1} << 40), false, JSONModelErrorBadValue},
      {"an array for a string", "create_time", Value::array({}), false, JSONModelErrorBadValue},
      {"a string for a boolean", "open", Value("yes"), false, JSONModelErrorBadValue},
      {"a text that is not a number", "score", Value("12a"), false, JSONModelErrorBadValue},
      {"a nested model refused", "leaf", Value::dictionary({{"title", Value::array({})}}), false, JSONModelErrorBadValue},
      {"a nested model not a dictionary", "leaf", Value(3), false, JSONModelErrorBadValue},
      {"one item of an array refused", "leaves", Value::array({Value::dictionary({})}), false, JSONModelErrorBadValue},
      {"a lazy array of numbers", "lazy", Value::array({1}), false, JSONModelErrorBadValue},
      {"a date without a transformer", "update_time", Value("2016-05-01T12:34:56+0800"), false, JSONModelErrorBadValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils one key of an input that is otherwise accepted, so the refusal can only
    // come from that key.
    Value json = minimal();
    if (c.remove) {
      json.dictionaryItems().erase(c.key);
    } else {
      json.set(c.key, c.value);
    }
    Ref<NSError> error;
    EXPECT_FALSE(Sample::initWithDictionary(json, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), JSONModelErrorDomain);
    EXPECT_EQ(error->code(), c.code);
    // The error carries the JSON key of the outer model, not the property name nor the nested key:
    // a bad title inside leaf is reported as leaf.
    EXPECT_EQ(error->userInfo()[JSONModelErrorKeyPathKey], Value(c.key));
  }
  Ref<NSError> error;
  EXPECT_FALSE(Sample::initWithDictionary(Value::array({}), &error));
  EXPECT_EQ(error->code(), JSONModelErrorInvalidData);
}

TEST(JSONModelTest, HostileSizesAreReadOrRefusedWithoutCrashing) {
  Value::Array many;
  many.reserve(100'000);
  for (int i = 0; i < 100'000; ++i) many.push_back(Value::dictionary({{"title", std::to_string(i)}}));
  Value json = minimal();
  json.set("leaves", Value(many));
  json.set("lazy", Value(many));
  auto sample = Sample::initWithDictionary(json);
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->leaves.size(), 100'000u);
  EXPECT_EQ(sample->lazy.models().size(), 100'000u);

  // A 10,000-deep chain is refused at the depth limit, not followed to the end.
  Value deep = Value::dictionary({{"value", 0}});
  // Wraps the chain from the inside out, so the outermost node ends up with value 9999. Moving
  // deep in avoids copying the whole chain on each turn.
  for (int i = 1; i < 10'000; ++i) {
    Value outer = Value::dictionary({{"value", i}});
    outer.set("next", std::move(deep));
    deep = std::move(outer);
  }
  Ref<NSError> error;
  EXPECT_FALSE(Node::initWithDictionary(deep, &error));
  EXPECT_TRUE(error);
  Value shallow = Value::dictionary({{"value", 1}, {"next", Value::dictionary({{"value", 2}})}});
  auto node = Node::initWithDictionary(shallow);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->next->value, 2u);
  // The chain is dismantled from the outside in, a level at a time.
  while (deep.find("next")) {
    // The child is moved out to a local first, because assigning to deep replaces the dictionary
    // that holds it. Releasing the chain as one piece could nest a destructor call per level,
    // 10,000 deep.
    Value next = std::move(deep.dictionaryItems()["next"]);
    deep = std::move(next);
  }
}

}  // namespace
