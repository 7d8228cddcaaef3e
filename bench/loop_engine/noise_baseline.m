% Baseline for the loop engine benchmark: one noise case with all three
% sources on the 1000-point grid, in vectorised Octave. Called by
% bench_loop_engine with the closed loop and the inputs as arguments:
%   octave-cli noise_baseline.m <zeros> <poles> <fo> <ref> <out> <repeats>
% (polynomials as comma-separated coefficients). Prints the time of one case
% in microseconds of processor time (best block of five) and the jitter, so both sides are seen doing the same.
args = argv ();
closed_zeros = str2num (args{1});
closed_poles = str2num (args{2});
fo = str2double (args{3});
ref_freq = str2double (args{4});
out_freq = str2double (args{5});
repeats = str2double (args{6});
ch_pump_val = [-110 1e4 10];
vco_val = [-120 1e4 30];
f_off = 1e6;
sd_val = [1 -3 3 -1];

function jitter = one_case (closed_zeros, closed_poles, fo, ref_freq, out_freq,
                            ch_pump_val, vco_val, f_off, sd_val)
  f = logspace (log10 (fo / 10), log10 (100 * fo), 1000);
  s = 1i * 2 * pi * f;
  g = polyval (closed_zeros, s) ./ polyval (closed_poles, s);
  W = 2 * pi * f / ref_freq;
  zi = exp (-1i * W);
  ntf = polyval (fliplr (sd_val), zi);
  A = 2 * pi ./ (1 - zi);
  sd_noise = 0.08333333333333333 * abs (ntf) .^ 2 .* abs (A) .^ 2;
  S_sd = ref_freq * abs (g / ref_freq) .^ 2 .* sd_noise + 1e-300;
  vco_noise = (f_off ./ f) .^ 2 * 10 ^ (vco_val(1) / 10) ...
              .* (1 + (vco_val(2) ./ f) .^ (abs (vco_val(3)) / 10 - 2));
  S_vco = vco_noise .* abs (1 - g) .^ 2 + 1e-300;
  pfd_noise = 10 ^ (ch_pump_val(1) / 10) * (1 + (ch_pump_val(2) ./ f) .^ (abs (ch_pump_val(3)) / 10));
  S_pfd = pfd_noise .* abs (g) .^ 2 + 1e-300;
  S_tn = S_sd + S_pfd + S_vco;
  integ_noise = sum ((S_tn(2:end) + S_tn(1:end-1)) / 2 .* diff (f));
  jitter = sqrt (2 * integ_noise) / (2 * pi) / out_freq * 1e15;
endfunction

jitter = one_case (closed_zeros, closed_poles, fo, ref_freq, out_freq, ch_pump_val, vco_val, f_off, sd_val);
% Processor time, the best of five blocks, as the C++ side measures it: the
% machine is shared, and waiting for a core is no part of either side's cost.
best = Inf;
for block = 1:5
  t0 = cputime ();
  for k = 1:repeats
    jitter = one_case (closed_zeros, closed_poles, fo, ref_freq, out_freq, ch_pump_val, vco_val, f_off, sd_val);
  endfor
  best = min (best, cputime () - t0);
endfor
printf ("octave_us %.3f\njitter_fs %.12g\n", 1e6 * best / repeats, jitter);
