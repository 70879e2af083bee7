// The Voice edition's speaker-size positions over the bass technology's eight
// sizes: which three names stand on the slider after a size is selected, and
// what the slider reads back for a name and a position. Pure logic: also
// built natively under the sanitizers.

#include <gtest/gtest.h>

#include "NuvBasquoInterpreter.h"

namespace
{
const char* const kSizes[] = {"Basquo-40Hz",  "Basquo-60Hz",  "Basquo-100Hz", "Basquo-150Hz",
                              "Basquo-200Hz", "Basquo-250Hz", "Basquo-300Hz", "Basquo-400Hz"};

// The Voice panel's interpreter: the eight names and its start positions,
// which are no neighbours.
class BasquoInterpreterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        interpreter.SizeNameList().Assign(std::size(kSizes), kSizes);
        interpreter.SetSizeNames({{0, "Basquo-300Hz"}, {1, "Basquo-150Hz"}, {2, "Basquo-60Hz"}});
    }

    NuvBasquoPositionMap Positions() const { return interpreter.Positions(); }

    NuvBasquoInterpreter interpreter;
};

struct NeighbourRow
{
    const char* name;
    const char* high;
    const char* middle;
    const char* low;
};

TEST_F(BasquoInterpreterTest, SelectNeighboursPutsTheHighestSizeOnPositionZero)
{
    const NeighbourRow rows[] = {
        {"Basquo-40Hz", "Basquo-100Hz", "Basquo-60Hz", "Basquo-40Hz"},
        {"Basquo-60Hz", "Basquo-100Hz", "Basquo-60Hz", "Basquo-40Hz"},
        {"Basquo-150Hz", "Basquo-200Hz", "Basquo-150Hz", "Basquo-100Hz"},
        {"Basquo-300Hz", "Basquo-400Hz", "Basquo-300Hz", "Basquo-250Hz"},
        {"Basquo-400Hz", "Basquo-400Hz", "Basquo-300Hz", "Basquo-250Hz"},
    };
    for (const NeighbourRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(interpreter.SelectNeighbours(row.name));
        const NuvBasquoPositionMap expected{{0, row.high}, {1, row.middle}, {2, row.low}};
        EXPECT_EQ(Positions(), expected);
    }
}

TEST_F(BasquoInterpreterTest, ANameNotInTheListKeepsThePositions)
{
    const NuvBasquoPositionMap before = Positions();
    // Exact bytes: another case or the bare technology prefix is no size.
    for (const char* name : {"", "BQ-60Hz", "basquo-60hz", "Basquo-60Hz ", "Basquo-"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(interpreter.SelectNeighbours(name));
        EXPECT_EQ(Positions(), before);
    }
}

TEST_F(BasquoInterpreterTest, AListOfFewerThanThreeNamesPlacesNothing)
{
    const NuvBasquoPositionMap before = Positions();
    for (size_t count : {size_t(0), size_t(1), size_t(2)})
    {
        SCOPED_TRACE(count);
        interpreter.SizeNameList().Assign(count, kSizes);
        for (size_t i = 0; i < count; ++i)
            EXPECT_FALSE(interpreter.SelectNeighbours(kSizes[i]));
        EXPECT_EQ(Positions(), before);
    }
    // Three names are enough: every one of them places all three.
    interpreter.SizeNameList().Assign(3, kSizes);
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(interpreter.SelectNeighbours(kSizes[i]));
        EXPECT_EQ(Positions(), (NuvBasquoPositionMap{{0, kSizes[2]}, {1, kSizes[1]}, {2, kSizes[0]}}));
    }
}

TEST_F(BasquoInterpreterTest, IndexOfNameFindsOnlyTheNamesOnThePositions)
{
    ASSERT_TRUE(interpreter.SelectNeighbours("Basquo-40Hz"));
    EXPECT_EQ(interpreter.IndexOfName("Basquo-100Hz"), 0);
    EXPECT_EQ(interpreter.IndexOfName("Basquo-60Hz"), 1);
    EXPECT_EQ(interpreter.IndexOfName("Basquo-40Hz"), 2);
    // Not placed, not a size at all: the middle.
    EXPECT_EQ(interpreter.IndexOfName("Basquo-300Hz"), 1);
    EXPECT_EQ(interpreter.IndexOfName(""), 1);
    EXPECT_EQ(interpreter.IndexOfName("basquo-40hz"), 1);
}

TEST_F(BasquoInterpreterTest, ACurrentNamePutsEveryNameInTheMiddleUntilCleared)
{
    ASSERT_TRUE(interpreter.SelectNeighbours("Basquo-150Hz"));
    interpreter.SetCurrentName("Basquo-200Hz");
    EXPECT_EQ(interpreter.IndexOfName("Basquo-200Hz"), 1);
    EXPECT_EQ(interpreter.IndexOfName("Basquo-100Hz"), 1);
    // The current name leaves the names of the positions alone.
    EXPECT_EQ(interpreter.NameOfIndex(0), "Basquo-200Hz");
    interpreter.ClearCurrentName();
    EXPECT_EQ(interpreter.IndexOfName("Basquo-200Hz"), 0);
    EXPECT_EQ(interpreter.IndexOfName("Basquo-100Hz"), 2);
}

TEST_F(BasquoInterpreterTest, NameOfIndexIsEmptyOffThePositions)
{
    EXPECT_EQ(interpreter.NameOfIndex(0), "Basquo-300Hz");
    EXPECT_EQ(interpreter.NameOfIndex(2), "Basquo-60Hz");
    for (int32_t position : {3, -1, 100})
        EXPECT_EQ(interpreter.NameOfIndex(position), "") << position;
    interpreter.SetSizeNames({});
    EXPECT_EQ(interpreter.NameOfIndex(1), "");
    EXPECT_EQ(interpreter.IndexOfName("Basquo-150Hz"), 1);
}

TEST_F(BasquoInterpreterTest, SetSizeNamesCopiesTheMap)
{
    NuvBasquoPositionMap given{{0, "Basquo-250Hz"}, {1, "Basquo-200Hz"}, {2, "Basquo-150Hz"}};
    interpreter.SetSizeNames(given);
    given[0] = "Basquo-400Hz";
    EXPECT_EQ(interpreter.NameOfIndex(0), "Basquo-250Hz");
}

// An owner may override the slot to follow every move; SelectNeighbours
// must go through it.
class WatchingInterpreter : public NuvBasquoInterpreter
{
public:
    void SetSizeNames(const NuvBasquoPositionMap& positions) override
    {
        ++calls;
        NuvBasquoInterpreter::SetSizeNames(positions);
    }
    int calls = 0;
};

TEST(BasquoInterpreter, SelectNeighboursSetsThePositionsThroughTheInterface)
{
    WatchingInterpreter interpreter;
    interpreter.SizeNameList().Assign(std::size(kSizes), kSizes);
    ASSERT_TRUE(interpreter.SelectNeighbours("Basquo-250Hz"));
    EXPECT_EQ(interpreter.calls, 1);
    EXPECT_FALSE(interpreter.SelectNeighbours("Basquo-1Hz"));
    EXPECT_EQ(interpreter.calls, 1);
    EXPECT_EQ(interpreter.NameOfIndex(1), "Basquo-250Hz");
}
} // namespace
