// The one row search of the engine's tables.
#pragma once

namespace drevik {

// The first index k in 2..last whose value(k) exceeds v, or last when none does: the
// upper end of the interval [k - 1, k] that holds v in an ascending column. The search
// starts at a guess (from a lookup index), steps down while the value below still
// exceeds v, then up, so that it finds the same row from any guess.
template <class Value, class Real>
int first_index_above(Value value, Real v, int guess, int last) {
  int k = guess < 2 ? 2 : guess;
  while (k > 2 && value(k - 1) > v) --k;
  while (k < last && !(value(k) > v)) ++k;
  return k;
}

}  // namespace drevik
