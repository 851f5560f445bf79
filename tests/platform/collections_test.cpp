/*
 * Exercises the list, array and map templates along with their ready-made pointer, string and
 * DWORD variants. Lists and maps are walked with a POSITION that is null at the end, and the call
 * that returns an element also moves the position on, which is what makes removal during a walk
 * possible. The list tests share a fixture that keeps the position of each element it adds. Misuse
 * such as a bad index or a null position must throw std::invalid_argument.
 */
#include "platform/mfc/collections.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Walks by GetNext, which returns the current element and advances pos, until pos is null. An
// empty list gives an empty vector.
template <class L>
std::vector<int> Items(const L& list) {
  std::vector<int> out;
  for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos));
  return out;
}

// The same walk from the tail. Comparing both directions shows that the forward and backward links
// agree after an edit.
template <class L>
std::vector<int> ItemsBackwards(const L& list) {
  std::vector<int> out;
  for (POSITION pos = list.GetTailPosition(); pos;) out.push_back(list.GetPrev(pos));
  return out;
}

// Holds 10, 20, 30, 40 and 50, with the position of the value (i + 1) * 10 at pos_[i].
class ListOfFive : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 5; ++i) pos_.push_back(list_.AddTail(i * 10));
  }
  CList<int, int> list_;
  std::vector<POSITION> pos_;
};

TEST_F(ListOfFive, RemoveAtKeepsOtherPositionsValid) {
  // Takes out the middle, then the head, then the tail, so each kind of relinking is used. The
  // positions of 20 and 40 must survive all three.
  list_.RemoveAt(pos_[2]);
  list_.RemoveAt(pos_[0]);
  list_.RemoveAt(pos_[4]);
  EXPECT_EQ(Items(list_), (std::vector<int>{20, 40}));
  EXPECT_EQ(ItemsBackwards(list_), (std::vector<int>{40, 20}));
  EXPECT_EQ(list_.GetAt(pos_[1]), 20);
  EXPECT_EQ(list_.GetAt(pos_[3]), 40);
  EXPECT_EQ(list_.GetHeadPosition(), pos_[1]);
  EXPECT_EQ(list_.GetTailPosition(), pos_[3]);
  EXPECT_EQ(list_.GetCount(), 2);
  // Removing while walking: the walk has already moved past the victim.
  for (POSITION pos = list_.GetHeadPosition(); pos;) {
    // GetNext overwrites pos, so the position of the element it returns has to be saved beforehand
    // for RemoveAt.
    POSITION current = pos;
    if (list_.GetNext(pos) == 20) list_.RemoveAt(current);
  }
  EXPECT_EQ(Items(list_), (std::vector<int>{40}));
}

TEST_F(ListOfFive, InsertFindAndEnds) {
  list_.InsertBefore(pos_[0], 5);
  list_.InsertAfter(pos_[4], 55);
  list_.InsertAfter(pos_[1], 25);
  // A null position means the end of the list on that side: InsertBefore adds at the head and
  // InsertAfter at the tail.
  list_.InsertBefore(nullptr, 1);
  list_.InsertAfter(nullptr, 99);
  EXPECT_EQ(Items(list_), (std::vector<int>{1, 5, 10, 20, 25, 30, 40, 50, 55, 99}));
  EXPECT_EQ(ItemsBackwards(list_), (std::vector<int>{99, 55, 50, 40, 30, 25, 20, 10, 5, 1}));
  EXPECT_EQ(list_.Find(30), pos_[2]);
  // The search begins after the given position, so the 30 found there is not found again.
  EXPECT_EQ(list_.Find(30, pos_[2]), nullptr);
  EXPECT_EQ(list_.Find(12345), nullptr);
  // Index 2 is the original first element, because 1 and 5 now stand in front of it. With ten
  // elements, index 10 is one past the end.
  EXPECT_EQ(list_.FindIndex(2), pos_[0]);
  EXPECT_EQ(list_.FindIndex(10), nullptr);
  EXPECT_EQ(list_.FindIndex(-1), nullptr);
  EXPECT_EQ(list_.RemoveHead(), 1);
  EXPECT_EQ(list_.RemoveTail(), 99);
  list_.SetAt(pos_[0], 11);
  EXPECT_EQ(list_.GetHead(), 5);
  EXPECT_EQ(list_.GetTail(), 55);
  EXPECT_EQ(list_.GetAt(list_.FindIndex(1)), 11);
  // The list is its own source here, growing from 8 to 16 and then to 32 elements. The copy has to
  // stop at the original end, since one that followed the growing tail would not finish.
  list_.AddTail(&list_);
  list_.AddHead(&list_);
  const std::vector<int> once{5, 11, 20, 25, 30, 40, 50, 55};
  std::vector<int> expected;
  for (int i = 0; i < 4; ++i) expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(Items(list_), expected);
  EXPECT_EQ(list_.GetCount(), 32);
  list_.RemoveAll();
  EXPECT_TRUE(list_.IsEmpty());
  EXPECT_EQ(list_.GetHeadPosition(), nullptr);
}

// The list is empty throughout, so these calls have no element to work on and must report that
// with an exception.
TEST(Collections, EmptyListAndNullPositionThrowInsteadOfCrashing) {
  CPtrList list;
  EXPECT_THROW(list.GetHead(), std::invalid_argument);
  EXPECT_THROW(list.RemoveTail(), std::invalid_argument);
  EXPECT_THROW(list.GetAt(nullptr), std::invalid_argument);
  POSITION pos = nullptr;
  EXPECT_THROW(list.GetNext(pos), std::invalid_argument);
  EXPECT_THROW(list.RemoveAt(nullptr), std::invalid_argument);
}

TEST(Collections, ArrayEditing) {
  CArray<std::string, const std::string&> a;
  EXPECT_EQ(a.Add("b"), 0);
  a.Add("d");
  a.InsertAt(0, "a");
  a.InsertAt(2, "c");
  // Four elements become seven: a, b, c, d, two empty strings and x. Removing two at index 4 then
  // moves x to index 4, where SetAt replaces it.
  a.InsertAt(6, "x");  // past the end: grows with empty elements
  EXPECT_EQ(a.GetSize(), 7);
  EXPECT_EQ(a[4], "");
  a.RemoveAt(4, 2);
  a.SetAt(4, "e");
  a.ElementAt(0) += "!";
  EXPECT_EQ(std::vector<std::string>(a.GetData(), a.GetData() + a.GetSize()),
            (std::vector<std::string>{"a!", "b", "c", "d", "e"}));
  // Adding an element of the array itself must survive reallocation.
  for (int i = 0; i < 100; ++i) a.Add(a[0]);
  // Five elements plus the hundred added put the last one at index 104.
  EXPECT_EQ(a.GetAt(104), "a!");
  a.SetSize(2);
  // Append returns the index of the first element it added. Appending the array to itself turns
  // a!, b into a!, b, a!, b, so the old size of 2 comes back.
  EXPECT_EQ(a.Append(a), 2);
  CArray<std::string, const std::string&> b;
  b.Copy(a);
  EXPECT_EQ(b.GetCount(), 4);
  EXPECT_EQ(b[3], "b");
  // Clearing the source shows that b has elements of its own.
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(b.GetSize(), 4);
}

TEST(Collections, ArrayIndexOutsideRangeThrows) {
  CDWordArray a;
  a.Add(7);
  // With one element stored, 1 is the first index past the end.
  const INT_PTR bad[] = {-1, 1, 1000};
  for (INT_PTR i : bad) {
    EXPECT_THROW(a.GetAt(i), std::invalid_argument) << i;
    EXPECT_THROW(a[i], std::invalid_argument) << i;
    EXPECT_THROW(a.SetAt(i, 1), std::invalid_argument) << i;
  }
  // Asks for two elements where one exists. The size and value checks at the end show that the
  // refused calls changed nothing.
  EXPECT_THROW(a.RemoveAt(0, 2), std::invalid_argument);
  EXPECT_THROW(a.RemoveAt(-1), std::invalid_argument);
  EXPECT_THROW(a.SetSize(-1), std::invalid_argument);
  EXPECT_THROW(a.InsertAt(-1, 1), std::invalid_argument);
  EXPECT_EQ(a.GetSize(), 1);
  EXPECT_EQ(a[0], 7u);
}

// Covers the difference between reading with Lookup, which leaves both the map and the caller's
// value alone on a miss, and operator[], which creates the entry.
TEST(Collections, MapUpdateLookupAndWalk) {
  CMap<int, int, std::u16string, const std::u16string&> map;
  map.SetAt(1, u"one");
  map.SetAt(2, u"two");
  map[3] = u"three";
  map.SetAt(1, u"uno");  // update, not a second entry
  EXPECT_EQ(map.GetCount(), 3);
  std::u16string value = u"untouched";
  EXPECT_TRUE(map.Lookup(1, value));
  EXPECT_EQ(value, u"uno");
  value = u"untouched";
  EXPECT_FALSE(map.Lookup(4, value));
  EXPECT_EQ(value, u"untouched");
  EXPECT_EQ(map[4], u"");  // operator[] inserts
  EXPECT_EQ(map.GetCount(), 4);
  EXPECT_TRUE(map.RemoveKey(4));
  EXPECT_FALSE(map.RemoveKey(4));

  // Walk, removing each entry as it is returned.
  std::map<int, std::u16string> seen;
  // GetNextAssoc moves pos to the following entry before the current key is removed, so the walk
  // does not depend on the removed entry. The results go into a std::map, which sorts them and
  // makes the comparison independent of the walk order.
  for (POSITION pos = map.GetStartPosition(); pos;) {
    int key = 0;
    std::u16string v;
    map.GetNextAssoc(pos, key, v);
    seen[key] = v;
    map.RemoveKey(key);
  }
  EXPECT_EQ(seen, (std::map<int, std::u16string>{{1, u"uno"}, {2, u"two"}, {3, u"three"}}));
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  POSITION pos = nullptr;
  int key;
  std::u16string v;
  EXPECT_THROW(map.GetNextAssoc(pos, key, v), std::invalid_argument);
}

// String keys compare by content, so a literal and a CString with the same text name the same
// entry. That is why three stores leave a count of 2.
TEST(Collections, StringKeyedMapsAndArrays) {
  CMapStringToPtr ptrs;
  int a = 1, b = 2;
  ptrs.SetAt(u"riduzaz", &a);
  ptrs[u"koplex"] = &b;
  ptrs.SetAt(CString(u"riduzaz"), &b);  // same key as the literal
  void* found = nullptr;
  EXPECT_TRUE(ptrs.Lookup(u"riduzaz", found));
  EXPECT_EQ(found, &b);
  EXPECT_FALSE(ptrs.Lookup(u"RIDUZAZ", found));  // keys are case-sensitive
  EXPECT_EQ(ptrs.GetCount(), 2);

  CMapStringToString names;
  names.SetAt(u"ntdll", u"\\SYS\\DLL\\ntdll.dll");
  // The mention alone inserts the key with an empty string, which Lookup then finds.
  names[u"empty"];
  CString value;
  EXPECT_TRUE(names.Lookup(u"ntdll", value));
  EXPECT_EQ(value, CString(u"\\SYS\\DLL\\ntdll.dll"));
  EXPECT_TRUE(names.Lookup(u"empty", value));
  EXPECT_TRUE(value.IsEmpty());
  int walked = 0;
  for (POSITION pos = names.GetStartPosition(); pos; ++walked) {
    CString k, v;
    names.GetNextAssoc(pos, k, v);
  }
  EXPECT_EQ(walked, 2);

  CStringArray texts;
  texts.Add(u"a");
  texts.Add(CString(u"b"));
  texts.InsertAt(0, u"z");
  EXPECT_EQ(texts.GetSize(), 3);
  EXPECT_EQ(texts[0], CString(u"z"));
  EXPECT_EQ(texts.GetAt(2), CString(u"b"));
}

}  // namespace
