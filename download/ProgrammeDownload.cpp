// The programme download page: the file dialog, the blocking download and its
// progress in pb1 and prgmemo.
#include "app/Unit1.h"

void TForm1::btn24Click() {}
void TForm1::OnDownloadProgress(std::int32_t, std::int32_t, std::int32_t, const QString&) {}
