// SPDX-License-Identifier: MIT
// The order in which a resize makes its destination rows, and the source
// row each one samples.
#ifndef ZELVO_RESIZE_CORE_ROW_WALK_H
#define ZELVO_RESIZE_CORE_ROW_WALK_H

#include <cstdint>

#include "core/sampling.h"

namespace zelvo {

// Rows are counted in file order on both sides: row 0 of the destination
// is its bottom row (the first in the file), row 0 of the source the first
// row in its file. Step s of the walk makes destination row
// DestinationRow(s). The walk goes in destination file order, so the new
// file is written front to back, unless the source can only be read
// forward and is top-down: then it goes from the destination's top row,
// which reads the source in its file order and fills the new file from
// its end. Along the walk, the sampled source rows never go back: they
// only rise when SourceAscending(), only fall otherwise.
struct RowWalk {
  uint64_t height;        // destination rows
  uint64_t sourceRows;    // source rows
  bool sourceBottomUp;    // the source's first row is its bottom row
  bool destinationOrder;  // step 0 is the destination's bottom row

  uint64_t DestinationRow(uint64_t step) const {
    return destinationOrder ? step : height - 1 - step;
  }
  uint64_t SourceRow(uint64_t step) const {
    const uint64_t fromTop = NearestIndex(height - 1 - DestinationRow(step), height, sourceRows);
    return sourceBottomUp ? sourceRows - 1 - fromTop : fromTop;
  }
  bool SourceAscending() const { return destinationOrder == sourceBottomUp; }
  // Steps from step on that sample the same source row as it: destination
  // rows that come out alike.
  uint64_t RowsAlike(uint64_t step) const {
    const uint64_t row = SourceRow(step);
    uint64_t rows = 1;
    while (step + rows < height && SourceRow(step + rows) == row) {
      ++rows;
    }
    return rows;
  }
};

inline RowWalk MakeRowWalk(uint64_t height, uint64_t sourceRows, bool sourceBottomUp,
                           bool sourceSeekable) {
  RowWalk walk{};
  walk.height = height;
  walk.sourceRows = sourceRows;
  walk.sourceBottomUp = sourceBottomUp;
  walk.destinationOrder = sourceSeekable || sourceBottomUp;
  return walk;
}

}  // namespace zelvo

#endif
