#pragma once

#include "competition.h"

// The competition this program is judging. It exists from program start with
// an invalid date and empty texts; the judgement entry copies the date and
// texts of the competition it takes into it, and score sheets whose own
// competition has no valid date fall back to it.
namespace DefaultCompetition {

const Competition &get();
// Copies date, place, organiser and name of c (id and status stay).
void set(const Competition &c);
// Copies every field of c: date, texts, id, status and statement text.
void setAll(const Competition &c);
// Makes the date invalid; the texts stay.
void clearDate();

} // namespace DefaultCompetition
