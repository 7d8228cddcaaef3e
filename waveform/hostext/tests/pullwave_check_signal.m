function pullwave_check_signal (x, i, name, data, what)
  % pullwave_check_signal (X, I, NAME, DATA, WHAT): element I of pullwave's
  % result must carry exactly NAME and DATA.
  pullwave_check (x(i).name, name, sprintf ("%s: name of element %d", what, i));
  pullwave_check (x(i).data, data, sprintf ("%s: data of %s", what, name));
end
