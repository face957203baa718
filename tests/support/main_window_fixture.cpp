/*
 * Builds the main-window test fixture. The constructor resets the fake and copies the shipped
 * settings into the fixture's temporary folder, and the helpers write further files there. start
 * then builds the main window and its access-code dialog against those paths, so tests write their
 * files before calling it. runPostedEventsClosingBoxes drains the posted events while a
 * zero-interval timer rejects any modal message box, keeping the last one seen.
 */
#include "support/main_window_fixture.h"

#include "text/Gbk.h"
#include "wegrix/fake/wegrix_fake.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

MainWindowTest::MainWindowTest() {
    wegrix_fake::reset();
    // The settings file as shipped: device password and the access-code hashes.
    QFile shipped(QStringLiteral(KQ3_SHIPPED_SETTINGS));
    EXPECT_TRUE(shipped.open(QIODevice::ReadOnly)) << KQ3_SHIPPED_SETTINGS;
    writeFile(u"KQ3.ini"_s, shipped.readAll());
}

// The form is dropped first because it was handed a raw pointer to the dialog, so it goes away
// before the dialog does.
MainWindowTest::~MainWindowTest() {
    form.reset();
    accessCodeDialog.reset();
}

void MainWindowTest::writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write(bytes);
}

void MainWindowTest::writeLanguageFile(const QString& text) {
    writeFile(u"KQ3.LNG"_s, kq3::toGbk(text));
}

void MainWindowTest::removeSettingsFile() {
    QFile::remove(files().settingsFile);
}

kq3::StartupFiles MainWindowTest::files() const {
    return {dir.filePath(u"KQ3.LNG"_s), dir.filePath(u"KQ3.ini"_s)};
}

TForm1& MainWindowTest::start() {
    form = std::make_unique<TForm1>(files());
    accessCodeDialog = std::make_unique<TfrmInputPswd>();
    form->setAccessCodeDialog(accessCodeDialog.get());
    form->show();
    return *form;
}

QStringList MainWindowTest::memoLines() const {
    const QString text = form->memo()->toPlainText();
    // Empty text would split into one empty string, so an empty memo gives an empty list instead.
    return text.isEmpty() ? QStringList{} : text.split(u'\n');
}

QStringList itemsOf(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        items.append(list->itemText(i));
    }
    return items;
}

bool isAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

std::optional<MainWindowTest::ShownBox> MainWindowTest::runPostedEventsClosingBoxes() {
    std::optional<ShownBox> shown;
    QTimer closer;
    closer.setInterval(0);
    // On each tick a modal message box, if there is one, is recorded and rejected so the code that
    // opened it can carry on; a later box overwrites an earlier one.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = ShownBox{box->icon(), box->text()};
            box->reject();
        }
    });
    closer.start();
    QCoreApplication::processEvents();
    closer.stop();
    return shown;
}
