#pragma once
// What a table test asks of a main panel, whatever its edition's class: a
// row runs on a PanelUnderTest, and PanelAdapter<P> serves every main panel
// class.

#include <memory>
#include <string>
#include <vector>

#include "INuvSkinningItem.h"
#include "NuvAurTrayIcon.h"
#include "NuvAurelMainWindow.h"
#include "NuvPanelStandby.h"
#include "NuvSkinnableButton.h"
#include "NuvSkinnableMeter.h"
#include "NuvSkinnableWindow.h"
#include "NuvSkinningProperty.h"
#include "NuvSkinningXMLSource.h"

// What the rows ask of a panel, whatever its class.
class PanelUnderTest
{
public:
    virtual ~PanelUnderTest() = default;
    virtual NuvSkinnableWindow& Window() = 0;
    virtual NuvAurelMainWindow& MainWindow() = 0;
    virtual NuvAurTrayIcon& Tray() = 0;
    virtual INuvUTSControlHandler* HiveFace() = 0;
    virtual INuvSkinnableButtonHandler& ButtonHandler() = 0;
    virtual std::vector<NuvSkinnableButton*> BoundButtons() = 0;
    virtual NuvPanelStandby& Standby() = 0;
    virtual NuvSkinnableMeter& LeftMeter() = 0;
    virtual NuvSkinnableMeter& RightMeter() = 0;
    virtual int32_t PresetKey() = 0;
};

// A panel class with HiveFace(), BoundButtons(), Standby(), LeftMeter(),
// RightMeter() and GetPresetKey(), built with its default constructor.
template <class Panel>
class PanelAdapter : public PanelUnderTest
{
public:
    PanelAdapter() : m_panel(std::make_unique<Panel>()) {}
    NuvSkinnableWindow& Window() override { return *m_panel; }
    NuvAurelMainWindow& MainWindow() override { return *m_panel; }
    NuvAurTrayIcon& Tray() override { return *m_panel; }
    INuvUTSControlHandler* HiveFace() override { return m_panel->HiveFace(); }
    INuvSkinnableButtonHandler& ButtonHandler() override { return *m_panel; }
    std::vector<NuvSkinnableButton*> BoundButtons() override
    {
        return {m_panel->BoundButtons().begin(), m_panel->BoundButtons().end()};
    }
    NuvPanelStandby& Standby() override { return m_panel->Standby(); }
    NuvSkinnableMeter& LeftMeter() override { return m_panel->LeftMeter(); }
    NuvSkinnableMeter& RightMeter() override { return m_panel->RightMeter(); }
    int32_t PresetKey() override { return m_panel->GetPresetKey(); }

private:
    std::unique_ptr<Panel> m_panel;
};

// The skin flag as the shell reads it into the shell state.
inline bool SkinFlag(NuvSkinningXMLSource& layout, const wchar_t* name)
{
    INuvSkinningProperty* property = nullptr;
    return layout.FindProperty(name, property) && property && property->GetValue()->boolValue;
}

// The panel's bound button of that skin item; null when the skin has none.
inline NuvSkinnableButton* BoundButtonOfItem(PanelUnderTest& panel, const wchar_t* itemName)
{
    for (NuvSkinnableButton* button : panel.BoundButtons())
    {
        INuvSkinningItem* item = nullptr;
        if (button->GetItem(item) && item && std::wstring(item->GetName()) == itemName)
            return button;
    }
    return nullptr;
}
