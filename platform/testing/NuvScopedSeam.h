#pragma once
// A process-wide seam (the driver layer, DirectSound, waveOut, the clock, the
// activation, the COM factories, the version class and reader, the shell
// calls) swapped for one scope. The destructor puts back what served before,
// so a test that returns early on a failed ASSERT leaves no stand-in behind
// for the next test of the program, nor a lambda over its dead locals.
//
//   nuv::testing::ScopedSeam clock(&SetWaitClockForTesting, &fake, &WaitClock());
//   nuv::testing::ScopedSeam factory(&SetPolicyConfigFactoryForTesting, &CreateFake);
//   nuv::testing::ScopedSeam version(&SetWindowsVersionClassForTesting, 2, -1);
//
// Header only: the kernel's simulated driver, which ksprobe links outside the
// test trees, uses it too.

#include <type_traits>
#include <utility>

namespace nuv::testing
{
template <class Param> class [[nodiscard]] ScopedSeam
{
public:
    using Value = std::decay_t<Param>;
    using Setter = void (*)(Param);

    // For the seams whose setter takes null (or an empty function) as "the
    // real one back" and that have no getter to ask.
    ScopedSeam(Setter set, Value replacement) : ScopedSeam(set, std::move(replacement), Value{})
    {
        static_assert(!std::is_arithmetic_v<Value>, "a number seam names the value that puts it back");
    }
    // previous: what the seam holds now, in the setter's terms (&KsDeviceIo()
    // for an outer scope's driver, -1 for the version class it forgets).
    ScopedSeam(Setter set, Value replacement, Value previous) : m_set(set), m_previous(std::move(previous))
    {
        m_set(std::move(replacement));
    }
    ~ScopedSeam() { m_set(std::move(m_previous)); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

private:
    Setter m_set;
    Value m_previous;
};

// The setter alone names the seam's type: ScopedSeam seam(&SetWaveApiForTesting, &fake).
template <class Param, class... Values> ScopedSeam(void (*)(Param), Values&&...) -> ScopedSeam<Param>;
} // namespace nuv::testing
