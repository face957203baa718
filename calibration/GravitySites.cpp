// The choice of calibration site and usage site on the factory page: by city,
// by gravity value, or by latitude and altitude.
#include "app/Unit1.h"

void TForm1::rg1Click() {}
void TForm1::jzCityClick() {}
void TForm1::jzsdClick() {}
void TForm1::jzhbwdClick() {}
void TForm1::syCityClick() {}
void TForm1::rbsydlClick() {}
void TForm1::sywdhbClick() {}
