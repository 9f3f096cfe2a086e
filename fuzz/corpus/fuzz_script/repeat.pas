var n: integer;
begin
  n := 0;
  repeat n := n + 1 until n >= 5;
  case n of 5: vvt := Sqrt(16); else vvt := Null; end;
end.