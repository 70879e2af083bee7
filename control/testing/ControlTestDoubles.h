#pragma once
// Small recording handlers and controllers shared by the control model tests.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "NuvUTSControlHandler.h"

// Records every batch its hook sees; the hook's result and an optional
// reaction are set by the test.
class RecordingHandler : public NuvBasicUTSControlHandler
{
public:
    explicit RecordingHandler(std::vector<std::string>* log = nullptr, std::string tag = {})
        : m_log(log), m_tag(std::move(tag)) {}

    bool OnSetValues(const NuvUTSControlSettings& batch, const void* source) override
    {
        m_batches.push_back(batch);
        m_sources.push_back(source);
        if (m_log)
            m_log->push_back(m_tag);
        if (m_reaction)
            m_reaction(batch);
        return m_result;
    }

    std::vector<NuvUTSControlSettings> m_batches;
    std::vector<const void*> m_sources;
    std::function<void(const NuvUTSControlSettings&)> m_reaction;
    bool m_result = true;

private:
    std::vector<std::string>* m_log;
    std::string m_tag;
};

// A controller over a name->integer map that logs what it is given.
class FakeController : public INuvUTSProcessController
{
public:
    FakeController(std::vector<std::string>* log, std::string tag) : m_log(log), m_tag(std::move(tag)) {}

    void GetName(std::wstring& name) override { name = L"fake"; }
    bool SetControl(const NuvUTSControlValue& value) override
    {
        if (m_log)
            m_log->push_back(m_tag + ":" + value.m_name);
        if (m_refused.count(value.m_name) != 0)
            return false;
        if (const auto text = m_texts.find(value.m_name); text != m_texts.end())
        {
            if (!value.IsText())
                return false;
            text->second = value.m_textValue;
            return m_setResult;
        }
        int32_t number = value.m_intValue;
        if (m_readsTextNumbers && value.IsText() && !ReadControlNumber(value, number))
            return false;
        m_values[value.m_name] = number;
        return m_setResult;
    }
    bool GetControl(NuvUTSControlValue& value) override
    {
        ++m_reads[value.m_name];
        if (const auto text = m_texts.find(value.m_name); text != m_texts.end())
        {
            value.SetText(text->second.c_str());
            return true;
        }
        auto found = m_values.find(value.m_name);
        if (found == m_values.end())
            return false;
        value.m_kind = NuvUTSControlValue::kInteger;
        value.m_intValue = found->second;
        return true;
    }
    bool GetControlNames(NuvStringList& names) override
    {
        for (const std::string& name : m_order)
            names.push_back(name);
        return !m_order.empty();
    }

    void Own(const std::string& name, int value)
    {
        m_order.push_back(name);
        m_values[name] = value;
    }
    // The controller keeps the value it holds of the name and refuses any
    // other; unreadable, it holds none it can tell.
    void Refuse(const std::string& name, bool readable = true)
    {
        m_refused.insert(name);
        if (!readable)
            m_values.erase(name);
    }

    // Holds the control by a value name, as a back end holds an enumerated
    // one: only a text sets it, and it reads back as that text.
    void OwnText(const std::string& name, std::string text)
    {
        m_order.push_back(name);
        m_texts[name] = std::move(text);
    }

    std::map<std::string, int> m_values;
    std::map<std::string, std::string> m_texts;
    // How often each name was read.
    std::map<std::string, int> m_reads;
    std::vector<std::string> m_order;
    // Takes a text's number for a control it holds as a number, and refuses
    // a text without one, as the back ends do.
    bool m_readsTextNumbers = false;
    bool m_setResult = true;
    std::set<std::string> m_refused;

private:
    std::vector<std::string>* m_log;
    std::string m_tag;
};
