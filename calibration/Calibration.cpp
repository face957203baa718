// Calibration for the gravity difference between two sites, and the gravity
// correction with a known reference weight.
#include "app/Unit1.h"

void TForm1::btn11Click() {}
void TForm1::btnJZClick() {}
