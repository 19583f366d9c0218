#pragma once

// The number of athletes a score sheet of the discipline names.
int athletesPerDiscipline(int disci);
