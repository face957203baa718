// The key chords of the main window: the access-code prompt that reveals the
// hidden pages, and the chord that reveals the protocol group.
#include "app/Unit1.h"
#include "ui_Unit1.h"

void TForm1::FormKeyDown(int, Qt::KeyboardModifiers) {}

bool TForm1::ts4TabShown() const {
    return ui->pgc1->isTabVisible(ui->pgc1->indexOf(ui->ts4));
}
