function print_figures (label, f, floor)
  % One line of a benchmark: wall, CPU and page faults, and the wall time's
  % ratio to the floor of the same run.
  printf ("  %-36s %8.1f ms  %6.2fx floor  cpu %8.1f ms  faults %8d\n", label, ...
          1e3 * f.wall, f.wall / floor.wall, 1e3 * f.cpu, f.faults);
end
