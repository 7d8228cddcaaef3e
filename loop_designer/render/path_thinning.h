#pragma once

// A polyline on its way to cairo, with the points left out that lie within a
// tolerance of the straight run through their neighbours. Curves of a
// thousand points on a thousand pixels are mostly such runs (a response's
// asymptotes on log axes are straight); stroking fewer segments is most of
// the cost of a picture of many curves, and a tolerance well under a pixel
// leaves the picture as it was.
#include <cairo.h>

namespace loop_render {

class thinning_path {
  public:
    // tolerance in the context's user units; 0 passes every point on.
    thinning_path(cairo_t* cr, double tolerance) : cr_(cr), tolerance_(tolerance) {}

    void move_to(double x, double y);
    void line_to(double x, double y);
    // Ends the current run; call before stroking.
    void flush();

  private:
    void start_run(double x, double y);
    void emit_pending();

    cairo_t* cr_;
    double tolerance_;
    bool open_ = false;        // a subpath has begun
    double ax_ = 0, ay_ = 0;   // the run's anchor, the last point given to cairo
    bool pending_ = false;     // a point seen and not yet given to cairo
    double px_ = 0, py_ = 0;   // that point
    bool aimed_ = false;       // the run has a direction
    double lox_ = 0, loy_ = 0; // the clockwise edge of the directions every
    double hix_ = 0, hiy_ = 0; // skipped point allows, and the other edge
    double farthest_ = 0;      // distance of the run's farthest point
};

} // namespace loop_render
