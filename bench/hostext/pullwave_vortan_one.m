function x = pullwave_vortan_one (path)
  % Loads a file with pullwave_vortan and takes the result, as a user does.
  x = pullwave_vortan (path);
end
