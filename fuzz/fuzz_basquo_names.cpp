// The speaker-size positions over size names of any bytes (the tuning file's
// enumeration): a selected name lands on three neighbouring names of the
// list with the highest on position 0, a name that cannot be placed changes
// nothing, and every read answers inside the three positions.

#include "FuzzSupport.h"
#include "NuvBasquoInterpreter.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    NuvBasquoInterpreter interpreter;
    const size_t count = input.Byte() % 12;
    for (size_t i = 0; i < count; ++i)
        interpreter.SizeNameList().push_back(input.Narrow());
    const NuvStringList& list = interpreter.SizeNameList();

    while (!input.Empty())
    {
        const uint8_t op = input.Byte();
        const std::string name = input.Narrow();
        switch (op % 4)
        {
        case 0:
        {
            const NuvBasquoPositionMap before = interpreter.Positions();
            const auto found = std::find(list.begin(), list.end(), name);
            const bool placed = interpreter.SelectNeighbours(name);
            FUZZ_CHECK(placed == (found != list.end() && list.size() >= 3));
            if (!placed)
            {
                FUZZ_CHECK(interpreter.Positions() == before);
                break;
            }
            FUZZ_CHECK(interpreter.Positions().size() == 3);
            // Three neighbours around the name's first entry, the lowest index
            // on position 2 (the list may hold a name twice).
            const size_t at = size_t(found - list.begin());
            bool neighbours = false;
            for (size_t low = at >= 2 ? at - 2 : 0; low <= at && low + 2 < list.size(); ++low)
                neighbours = neighbours || (interpreter.NameOfIndex(2) == list[low] &&
                                            interpreter.NameOfIndex(1) == list[low + 1] &&
                                            interpreter.NameOfIndex(0) == list[low + 2]);
            FUZZ_CHECK(neighbours);
            break;
        }
        case 1:
            interpreter.SetCurrentName(name);
            break;
        case 2:
            interpreter.ClearCurrentName();
            break;
        default:
        {
            const int32_t position = interpreter.IndexOfName(name);
            FUZZ_CHECK(position >= 0 && position <= 2);
            if (!interpreter.CurrentName().empty())
                FUZZ_CHECK(position == 1);
            else if (position != 1)
                FUZZ_CHECK(interpreter.NameOfIndex(position) == name);
            break;
        }
        }
        const int32_t position = int32_t(op) - 128;
        if (position < 0 || position > 2)
            FUZZ_CHECK(interpreter.NameOfIndex(position).empty());
    }
    return 0;
}
