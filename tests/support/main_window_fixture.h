// A main window started against the recording fake, with its language and
// settings files in a fresh folder.
#pragma once

#include "app/StartupFiles.h"
#include "app/Unit1.h"
#include "app/uInputPswd.h"

#include <QByteArray>
#include <QComboBox>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest();
    ~MainWindowTest() override;

    void writeFile(const QString& name, const QByteArray& bytes);
    void writeLanguageFile(const QString& text); // stored in GBK
    void removeSettingsFile();

    // Creates both windows as the program entry does and shows the main one.
    TForm1& start();

    // A control of any page, by name; the pages behind hidden tabs are made
    // first, as they would be when the tool needs them.
    template <class Widget> Widget* child(const char* name) {
        form->makeAllControls();
        auto* found = form->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    kq3::StartupFiles files() const;

    // The log memo's lines; none while it is empty.
    QStringList memoLines() const;

    struct ShownBox {
        QMessageBox::Icon icon;
        QString text;
    };
    // Runs the events already posted (the start-up warning is one of them) and
    // closes any message box they open; gives the last box shown.
    std::optional<ShownBox> runPostedEventsClosingBoxes();

    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TfrmInputPswd> accessCodeDialog;
};

QStringList itemsOf(const QComboBox* list);
bool isAscii(const QString& text);
