// The result matrices of an HSPICE load, made before the values are read so
// that the reading pass fills them in place: a column of the record is then
// the memory of the matrix its signal is handed back in, and no column is
// filled twice or copied afterwards.
#pragma once

#include "spice_data.h"

#include "mex.h"

#include <vector>

class pullwave_matrices {
  public:
    pullwave_matrices();
    // Destroys the matrices that were never handed out.
    ~pullwave_matrices();
    pullwave_matrices(const pullwave_matrices&) = delete;
    pullwave_matrices& operator=(const pullwave_matrices&) = delete;

    // The store to create the record with: column k becomes a zero-filled
    // rows x sweeps matrix of the host.
    const spice_column_store* store() const { return &store_; }

    // Column k's matrix, taken out of the record; null when the record holds
    // no such column (no rows, or a column already taken).
    mxArray* take(SpiceData& sf, int k);

  private:
    static double* make_column(void* context, int column, std::size_t rows, std::size_t sweeps);
    static void drop_column(void* context, int column);

    spice_column_store store_;
    std::vector<mxArray*> matrices_; // by column; null once handed out or dropped
};
