/*
 * Sizes a batch up front and sends a single value as a batch of one, with the sender passed along.
 */
#include "NuvPanelValues.h"

#include "NuvUTSControlHive.h"

NuvUTSControlSettings MakeControlSettings(size_t count)
{
    NuvUTSControlSettings batch;
    batch.resize(count);
    return batch;
}

void NuvSendControlValue(const NuvUTSControlValue& value, const void* sender)
{
    NuvUTSControlSettings batch = MakeControlSettings(1);
    batch.front() = value;
    NuvUTSControlHive::Instance().SetControlValues(batch, sender);
}
