#pragma once
// The program's icon: a navy tile with three white blocks of rising height
// and a gold line climbing across them. The desktop entry's picture
// (app/install/orukestro.svg) is the same drawing on the same 64-unit grid.

#include <QIcon>

QIcon ApplicationIcon();
