#include "pullwave_matrices.h"

#include "bulk_memory.h"
#include "host_array.h"

pullwave_matrices::pullwave_matrices() : store_{make_column, drop_column, this} {}

pullwave_matrices::~pullwave_matrices() {
    for (mxArray* m : matrices_) {
        if (m != nullptr) {
            mxDestroyArray(m);
        }
    }
}

double* pullwave_matrices::make_column(void* context, int column, std::size_t rows,
                                       std::size_t sweeps) {
    auto& self = *static_cast<pullwave_matrices*>(context);
    mxArray* matrix = vortan::hostext::create_zero_matrix(rows, sweeps);
    if (matrix == nullptr || column < 0) {
        return nullptr;
    }
    const auto k = static_cast<std::size_t>(column);
    if (self.matrices_.size() <= k) {
        self.matrices_.resize(k + 1, nullptr);
    }
    self.matrices_[k] = matrix;
    double* values = mxGetPr(matrix);
    // Where the host's memory holds whole huge pages, the values are written
    // through them: one fault per 2 MiB instead of one per 4 KiB. A host that
    // has already touched its memory, or refuses the advice, loses nothing.
    vortan::waveform::advise_huge_pages(values, rows * sweeps * sizeof(double));
    return values;
}

void pullwave_matrices::drop_column(void* context, int column) {
    auto& self = *static_cast<pullwave_matrices*>(context);
    const auto k = static_cast<std::size_t>(column);
    if (column >= 0 && k < self.matrices_.size() && self.matrices_[k] != nullptr) {
        mxDestroyArray(self.matrices_[k]);
        self.matrices_[k] = nullptr;
    }
}

mxArray* pullwave_matrices::take(SpiceData& sf, int k) {
    const auto at = static_cast<std::size_t>(k);
    if (k < 0 || k >= sf.num_data_cols || at >= matrices_.size() || sf.column(k, 0) == nullptr) {
        return nullptr;
    }
    sf.take_column(k);
    mxArray* matrix = matrices_[at];
    matrices_[at] = nullptr;
    return matrix;
}
