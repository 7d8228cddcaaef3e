addpath /usr/local/share/vortan/mex    % the installed extensions

d = pullwave ('run.tr0');              % HSPICE, ngspice or the suite's 9601 output
for k = 1:numel (d)                    % one element per signal, the independent variable first
  printf ('%-6s %d x %d\n', d(k).name, rows (d(k).data), columns (d(k).data));
end

t = d(1).data;                         % rows are points, columns are sweeps
v = d(3).data;
[tp, vp] = peak_thin (t, v);           % 4000 points that keep every peak
if (isequal (tp, -1))                  % 8000 points or fewer come back as -1:
  tp = t;                              % plot those as they are
  vp = v;
end
plot (tp, vp);
xlabel (d(1).name);
ylabel (d(3).name);
print -dpng run.png
printf ('plotted %d of %d points\n', numel (tp), numel (t));
