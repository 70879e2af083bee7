#pragma once
// A fake back end that the code under test owns and destroys: its records
// go to the test's sink at destruction.
#include <vector>

#include "FakeAudioSystem.h"

class RecordingFake : public FakeAudioSystem
{
public:
    explicit RecordingFake(std::vector<Write>& sink) : m_sink(sink) {}
    ~RecordingFake() override { m_sink = Writes(); }

private:
    std::vector<Write>& m_sink;
};
