#pragma once

// What the dialog and control tests share: dialog templates of their own as a resource module,
// a fixture that puts the replaceable platform functions back and deletes windows left for later,
// and pictures of widgets for people to look at.
#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "platform/ui/QtAccess.h"
#include "platform/ui/drawing/SystemMetrics.h"
#include "platform/ui/system/PlatformHooks.h"
#include "tests/support/TestSupport.h"

namespace ui_test
{
// Registers DIALOG resources made from texts, newest in the module chain, for its lifetime.
class TemplateModule
{
public:
    explicit TemplateModule(std::vector<std::pair<int, std::string>> dialogs)
        : m_texts(std::move(dialogs))
    {
        for (const auto& [id, text] : m_texts)
            m_entries.push_back(ResourceEntry{
                5, nullptr, id, nullptr, reinterpret_cast<const BYTE*>(text.data()), text.size()});
        m_table = ResourceTable{m_entries.data(), m_entries.size()};
        m_module = AfxRegisterModule(
            &m_table, reinterpret_cast<const void*>(&ui_test::TemplateModule::Anchor));
    }
    ~TemplateModule() { AfxUnregisterModule(m_module); }
    TemplateModule(const TemplateModule&) = delete;
    TemplateModule& operator=(const TemplateModule&) = delete;

private:
    static void Anchor() {}
    std::vector<std::pair<int, std::string>> m_texts;
    std::vector<ResourceEntry> m_entries;
    ResourceTable m_table{};
    HMODULE m_module = nullptr;
};

class UiTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetMessageBoxHandler({});
        SetFileDialogHandler({});
        SetColorDialogHandler({});
        SetShellOpenHandler({});
        SetModalLoopHandler({});
        SetVisualStylesEnabled(true);
        SetFontEnumerationSource({});
        SetScreenDpi(0);
        SetScreenSize(0, 0);
        Flush();
    }

    static void Flush()
    {
        AfxDeletePendingWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Saves what the widget shows as a PNG in the test's output folder and returns the picture.
    static QImage Snapshot(QWidget* widget, const std::string& name)
    {
        const QImage image = widget->grab().toImage();
        image.save(QString::fromStdString(testing_support::OutputDir() + name + ".png"));
        return image;
    }
};

inline QWidget* Widget(HWND h)
{
    return AfxWidgetFromHandle(h);
}
} // namespace ui_test
